// Crunched members: the width byte, the LZW stage, the run expansion.
#include "crunched.h"

#include "dynamic_lzw.h"
#include "packed.h"

namespace arc {
namespace {
constexpr int crunch_code_bits = 12;
}

codec::decode_result decode_crunched_8(const std::uint8_t* data, std::size_t length, std::size_t limit) {
    bounded_output out(limit);
    if (length == 0) return out.finish(true);
    if (data[0] != crunch_code_bits) return out.finish(false);
    rle90_expander runs(out);
    const bool ok = decode_dynamic_lzw(data + 1, length - 1, crunch_code_bits, runs);
    return out.finish(ok && runs.well_formed());
}

}  // namespace arc
