// Fuzz target: the Shrink, Reduce and Implode decoders over any bytes.
#include <cstdlib>

#include "legacy/legacy_methods.h"

using zip::legacy::decode_legacy_method;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const int method = 1 + data[0] % 6;
    const std::uint16_t flags = data[1] & 0x06;
    const std::size_t expected = 1 + data[2] * 64u;
    std::optional<byte_vector> out = decode_legacy_method(method, data + 3, size - 3, expected, flags);
    if (out && out->size() != expected) std::abort();
    return 0;
}
