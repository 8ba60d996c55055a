// Bytes held in memory: a member's data, a header read whole, a decoder's
// output. The one definition every layer above uses.
#pragma once

#include <cstdint>
#include <vector>

using byte_vector = std::vector<std::uint8_t>;
