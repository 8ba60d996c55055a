// A test-only encoder of ZOO's LZD (method 1), written from the format's
// description: LZW with 9 to 13 bit codes low bit first, a clear code (256)
// first and whenever the table is full, an end code (257) last.
#pragma once

#include <cstdint>
#include <vector>

struct lzd_stats {
    unsigned codes = 0;     // codes sent for strings
    unsigned clears = 0;    // clear codes, the first one included
    unsigned repeats = 0;   // codes sent before the decoder has defined them (KwKwK)
    int widest = 0;         // the widest code sent
};

std::vector<std::uint8_t> lzd_encode(const std::vector<std::uint8_t>& input, lzd_stats* stats = nullptr);
