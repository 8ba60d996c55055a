// Fuzz target: the LHA reader over any bytes, the description and every
// member. A description found is never larger than the bound, and one not
// found carries no text.
#include <cstdlib>

#include "lha_description.h"

namespace {

bool dos_time_stub(std::int64_t, std::uint16_t& date, std::uint16_t& time) {
    date = 1;
    time = 1;
    return true;
}

void check(const description_lookup& lookup, std::size_t bound) {
    if (lookup.status == lookup_status::found && lookup.text.size() > bound) std::abort();
    if (lookup.status != lookup_status::found && !lookup.text.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const memory_source bytes(data, size);
    check(read_lha_description(bytes, dos_time_stub), max_description_size);
    constexpr std::size_t member_bound = 64 * 1024;
    for (const lha_decoded_member& member : decode_every_lha_member(bytes, member_bound).members) check(member.result, member_bound);
    return 0;
}
