// ZOO's method 1, LZD: LZW with codes of 9 to 13 bits, low bit first, code
// 256 clearing the table and 257 ending the data. Uses the lsb bit reader.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode_result.h"

namespace zoo {

// Decodes up to the end code; too_large as soon as the output would pass
// `limit`, damaged on a code that is none yet or data ending before the end code.
codec::decode_result decode_lzd(const std::uint8_t* data, std::size_t length, std::size_t limit);

}  // namespace zoo
