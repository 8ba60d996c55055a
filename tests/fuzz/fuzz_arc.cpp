// Fuzz target: the ARC reader over any bytes, and its decoders over any
// stream. An input opening with 0x1A is an archive; any other picks a
// method (first byte), a limit (second) and a member size (third) for the
// rest, decoded twice with two limits that must agree.
#include <algorithm>
#include <cstdlib>

#include "arc_methods.h"
#include "arc_reader.h"

using namespace formats;
using namespace arc;

namespace {

constexpr std::uint8_t arc_marker = 0x1A;

void check_archive(const std::uint8_t* data, std::size_t size) {
    const memory_source archive(data, size);
    const bool is_arc = arc::is_arc_archive(archive, formats::archive_search::anywhere);
    const description_lookup lookup = arc::read_arc_description(archive);
    if (!is_arc && lookup.status != lookup_status::absent) std::abort();
    if (lookup.status == lookup_status::found && lookup.text.size() > max_description_size) std::abort();
    if (lookup.status == lookup_status::unreadable || lookup.status == lookup_status::archive_damaged) {
        if (lookup.reason.empty()) std::abort();
    }
}

bool starts_with(const byte_vector& whole, const byte_vector& part) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

void check_decoders(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return;
    const int method = 1 + data[0] % 9;
    const std::size_t limit = 1 + data[1] * 64u;
    const std::size_t member_size = data[2] == 0 ? unknown_size : data[2] * 16u;
    const std::size_t larger = 4 * limit + 1000;
    std::optional<codec::decode_result> small = arc::decode_method(method, data + 3, size - 3, limit, member_size);
    std::optional<codec::decode_result> big = arc::decode_method(method, data + 3, size - 3, larger, member_size);
    if (!small || !big) std::abort();
    if (small->bytes.size() > limit || big->bytes.size() > larger) std::abort();
    switch (small->status) {
    case codec::decode_status::ok:
    case codec::decode_status::damaged:
    case codec::decode_status::bad_check:
        // The limit was never reached: the larger one changes nothing.
        if (big->status != small->status || big->bytes != small->bytes) std::abort();
        break;
    case codec::decode_status::too_large:
        if (!starts_with(big->bytes, small->bytes)) std::abort();
        if (big->status != codec::decode_status::too_large && big->bytes.size() <= limit) std::abort();
        break;
    case codec::decode_status::unsupported_method:
    case codec::decode_status::encrypted:
        // ARC's methods 1 to 9 all decode here, and ARC has no encryption.
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0 && data[0] == arc_marker) {
        check_archive(data, size);
    } else {
        check_decoders(data, size);
    }
    return 0;
}
