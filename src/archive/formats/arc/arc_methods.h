// The storage methods of ARC and PAK by number: which of them a member's
// data is decoded with, and the decoding.
#pragma once

#include <optional>

#include "decode_output.h"

namespace arc {

// Whether members stored with `method` are decoded here: 1 to 9.
bool is_decoded_method(int method);

// Decodes a member stored with `method`, at most `limit` bytes; nothing for
// a method not read here (PAK's 10 and 11, and any other). `member_size`,
// the size its header gives, ends a squeezed member lacking its end code.
std::optional<codec::decode_result> decode_method(int method, const std::uint8_t* data, std::size_t length,
                                               std::size_t limit, std::size_t member_size);

}  // namespace arc
