// Squashed members: the LZW stage alone.
#include "squashed.h"

#include "dynamic_lzw.h"

namespace arc {
namespace {
constexpr int squash_code_bits = 13;
}

codec::decode_result decode_squashed(const std::uint8_t* data, std::size_t length, std::size_t limit) {
    bounded_output out(limit);
    const bool ok = decode_dynamic_lzw(data, length, squash_code_bits, out);
    return out.finish(ok);
}

}  // namespace arc
