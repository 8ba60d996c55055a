// The static-Huffman LZ77 block format of LHA's -lh5-, -lh6- and -lh7-, of
// ARJ's methods 1 to 3 and of ZOO's -lh5-: blocks of literals and matches,
// each block with three prefix codes of its own. Uses the msb bit reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "byte_vector.h"

namespace lzh_blocks {

// What sets one format of the family apart from another.
struct block_format {
    std::size_t window_size;   // the farthest a match may reach back
    unsigned position_codes;   // NP: the symbols of the position code
    int position_count_bits;   // PBIT: the bits that give that code's symbol count
};

constexpr block_format lh5_format{std::size_t{1} << 13, 14, 4};
constexpr block_format lh6_format{std::size_t{1} << 15, 16, 5};
constexpr block_format lh7_format{std::size_t{1} << 16, 17, 5};

// Decodes exactly `size` bytes from the `length` bytes at `data`; nothing when
// the stream is damaged: a table the lengths cannot make, a code that is none,
// a match reaching before the start or past the window, data ending early.
std::optional<byte_vector> decode(const std::uint8_t* data, std::size_t length, std::size_t size, const block_format& format);

}  // namespace lzh_blocks
