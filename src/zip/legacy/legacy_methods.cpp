// The early PKZIP methods chosen by their number.
#include "legacy/legacy_methods.h"

namespace zip::legacy {

std::optional<byte_vector> decode_legacy_method(int method, const std::uint8_t* data, std::size_t length,
                                                std::size_t size, std::uint16_t general_flags) {
    if (method == 1) return unshrink(data, length, size);
    if (method >= 2 && method <= 5) return unreduce(data, length, size, method - 1);
    if (method == 6) return explode(data, length, size, general_flags);
    return std::nullopt;
}

}  // namespace zip::legacy
