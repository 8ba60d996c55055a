// Method 8, "crunched": runs packed as in method 3, then dynamic LZW with
// codes up to 12 bits. The stream opens with that width, 12.
#pragma once

#include "decode_output.h"

namespace arc {

codec::decode_result decode_crunched_8(const std::uint8_t* data, std::size_t length, std::size_t limit);

}  // namespace arc
