// Fuzz target: the LHA reader over any bytes, the description and every
// member. A description found is never larger than the bound, and one not
// found carries no text.
#include <cstdlib>

#include "lha_reader.h"
#include "lookup_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const memory_source bytes(data, size);
    check_lookup(lha::read_lha_description(bytes), max_description_size);
    constexpr std::size_t member_bound = 64 * 1024;
    for (const formats::decoded_member& member : lha::decode_every_member(bytes, member_bound).members) check_lookup(member.result, member_bound);
    return 0;
}
