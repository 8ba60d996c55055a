// The LZW of methods 8 and 9, as Unix compress has it: codes of 9 bits
// growing to 12 (method 8) or 13 (method 9), low bits first, code 256
// clearing the table. Codes come in groups of eight of one width; after a
// clear the rest of the group is skipped.
#pragma once

#include "decode_output.h"

namespace arc {

// What a decoding met, for the tests to tell which paths their streams take.
struct dynamic_lzw_trace {
    std::size_t codes = 0;
    unsigned clears = 0;
    int widest_code = 0;
};

// The LZW stage alone, into `out`; false when the stream is damaged.
bool decode_dynamic_lzw(const std::uint8_t* data, std::size_t length, int max_code_bits, byte_sink& out,
                        dynamic_lzw_trace* trace = nullptr);

}  // namespace arc
