// Method 9, "squashed": dynamic LZW with codes up to 13 bits, and no run
// packing.
#pragma once

#include "decode_output.h"

namespace arc {

codec::decode_result decode_squashed(const std::uint8_t* data, std::size_t length, std::size_t limit);

}  // namespace arc
