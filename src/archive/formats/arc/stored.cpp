// Stored members: a copy, bounded like every other method.
#include "stored.h"

namespace arc {

codec::decode_result decode_stored(const std::uint8_t* data, std::size_t length, std::size_t limit) {
    codec::decode_result result;
    if (length > limit) {
        result.status = codec::decode_status::too_large;
        return result;
    }
    result.bytes.assign(data, data + length);
    return result;
}

}  // namespace arc
