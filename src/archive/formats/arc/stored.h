// Methods 1 and 2, "stored": the member's bytes as they are.
#pragma once

#include "decode_output.h"

namespace arc {

codec::decode_result decode_stored(const std::uint8_t* data, std::size_t length, std::size_t limit);

}  // namespace arc
