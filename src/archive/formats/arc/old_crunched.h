// Methods 5, 6 and 7, the first "crunched" forms: LZW with 12-bit codes, two
// codes in three bytes, high bits first, and no reset. A code is the slot of
// its string in a 4096-slot hash table, which the decoder fills as the
// encoder did: method 5 and 6 hash by the middle bits of a square, method 7
// by a product. Methods 6 and 7 then expand runs as method 3 does.
#pragma once

#include "decode_output.h"

namespace arc {

enum class crunch_hash { mid_square, product };

// The LZW stage alone, into `out`; false when the stream is damaged.
bool decode_hashed_lzw(const std::uint8_t* data, std::size_t length, crunch_hash hash, byte_sink& out);

codec::decode_result decode_crunched_5(const std::uint8_t* data, std::size_t length, std::size_t limit);
codec::decode_result decode_crunched_6(const std::uint8_t* data, std::size_t length, std::size_t limit);
codec::decode_result decode_crunched_7(const std::uint8_t* data, std::size_t length, std::size_t limit);

}  // namespace arc
