// Test-only encoders for the early PKZIP methods, written from PKWARE's
// application note: Shrink (1), Reduce (2 to 5) and Implode (6). They aim to
// reach every path of a decoder, not to compress well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lz_parser.h"

using byte_string = std::vector<std::uint8_t>;

// --- Shrink

struct shrink_options {
    // Also clear after this many new codes since the last clear (0: only when the table is full).
    unsigned clear_every = 0;
    // Send orphans once their prefix's slot is reused ("adopted"): the
    // orphan then stands for the new prefix's string and its own byte.
    bool send_adopted_orphans = false;
};

// What a stream holds, so that tests can see the paths it takes.
struct shrink_stats {
    unsigned codes = 0;           // codes for strings
    unsigned width_raises = 0;    // 256,1
    unsigned partial_clears = 0;  // 256,2
    unsigned unknown_codes = 0;   // a code sent before the decoder has defined it
    unsigned reused_codes = 0;    // codes sent from a slot that a clear had freed
    unsigned orphans = 0;         // new codes whose prefix a clear had just freed
    unsigned adopted_sent = 0;    // orphans sent after their prefix's slot was reused
    // Clears after which a decoder that looks only up to the last code it
    // assigned (as Info-ZIP's unshrink does) would free other codes.
    unsigned bounded_clear_differs = 0;
    unsigned widest = 9;
};

byte_string shrink(const byte_string& input, const shrink_options& options = {}, shrink_stats* stats = nullptr);

// --- Implode

struct implode_options {
    bool big_window = false;    // 8 KiB instead of 4 KiB
    bool literal_tree = false;  // literals coded by a third tree
};

std::uint16_t implode_flags(const implode_options& options);  // general purpose bits 1 and 2
lz_limits implode_limits(const implode_options& options);
byte_string implode_tokens(const std::vector<lz_token>& tokens, const implode_options& options);
byte_string implode(const byte_string& input, const implode_options& options);

// Shannon-Fano bit lengths (1 to 16, a complete code) for symbol counts;
// exposed for the tests of the tree form.
std::vector<int> shannon_fano_lengths(const std::vector<std::size_t>& counts);
// The tree as the application note stores it: a byte count less one, then
// one byte per run of equal lengths.
byte_string packed_tree(const std::vector<int>& lengths);
// The codes of the lengths by the application note's procedure: the top
// bits of a 16-bit count, sent highest bit first.
std::vector<unsigned> shannon_fano_codes(const std::vector<int>& lengths);

// --- Reduce

struct reduce_options {
    int factor = 1;                  // 1 to 4
    unsigned follower_limit = 32;    // the most followers a set keeps
};

lz_limits reduce_limits(int factor);
byte_string reduce_tokens(const std::vector<lz_token>& tokens, const reduce_options& options);
byte_string reduce(const byte_string& input, const reduce_options& options);
