// Decoders for the compression methods of early PKZIP versions, which no
// library at hand reads: Shrink (method 1), Reduce (methods 2 to 5) and
// Implode (method 6), after PKWARE's application note. Each yields exactly
// `size` bytes, or nothing when the data is damaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "zip_format.h"

namespace zip::legacy {

std::optional<byte_vector> unshrink(const std::uint8_t* data, std::size_t length, std::size_t size);
std::optional<byte_vector> unreduce(const std::uint8_t* data, std::size_t length, std::size_t size, int factor);
// `general_flags`: bit 1 an 8 KiB dictionary, bit 2 a literal tree.
std::optional<byte_vector> explode(const std::uint8_t* data, std::size_t length, std::size_t size,
                                   std::uint16_t general_flags);

// Decodes a member stored with `method` (1 to 6); nothing for another method.
std::optional<byte_vector> decode_legacy_method(int method, const std::uint8_t* data, std::size_t length,
                                                std::size_t size, std::uint16_t general_flags);

}  // namespace zip::legacy
