// ARJ's method 4, "fastest": literals and matches with lengths and distances
// in a unary-prefixed width code, no Huffman. Uses the msb bit reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "byte_vector.h"

namespace arj {

// Decodes exactly `size` bytes from the `length` bytes at `data`; nothing
// when a match reaches before the start or the data ends early.
std::optional<byte_vector> decode_fastest(const std::uint8_t* data, std::size_t length, std::size_t size);

}  // namespace arj
