// Method 4, "squeezed": runs packed as in method 3, then Huffman coded. The
// stream opens with the decoding tree (a node count, then each node's two
// children), then the codes, low bit of each byte first, up to an end code.
// arc 5.21 leaves the end code out: its last byte's spare bits may decode
// to more, so decoding also stops at the member's size, as nomarch does.
#pragma once

#include "decode_output.h"

namespace arc {

codec::decode_result decode_squeezed(const std::uint8_t* data, std::size_t length, std::size_t limit,
                              std::size_t member_size = unknown_size);

}  // namespace arc
