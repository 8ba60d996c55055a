// One decoder per method number.
#include "arc_methods.h"

#include "arc_format.h"
#include "crunched.h"
#include "old_crunched.h"
#include "packed.h"
#include "squashed.h"
#include "squeezed.h"
#include "stored.h"

namespace arc {

bool is_decoded_method(int method) { return method >= format::method::old_stored && method <= format::method::last_decoded; }

std::optional<codec::decode_result> decode_method(int method, const std::uint8_t* data, std::size_t length,
                                               std::size_t limit, std::size_t member_size) {
    switch (method) {
    case 1:
    case 2: return decode_stored(data, length, limit);
    case 3: return decode_packed(data, length, limit);
    case 4: return decode_squeezed(data, length, limit, member_size);
    case 5: return decode_crunched_5(data, length, limit);
    case 6: return decode_crunched_6(data, length, limit);
    case 7: return decode_crunched_7(data, length, limit);
    case 8: return decode_crunched_8(data, length, limit);
    case 9: return decode_squashed(data, length, limit);
    default: return std::nullopt;
    }
}

}  // namespace arc
