// Fuzz target: the RAR, RAR 5, 7z and CAB readers over any bytes, the
// description and every member. A description found is never larger than
// the bound, and one not found carries no text.
#include <cstdlib>

#include "libarchive_formats.h"
#include "lookup_checks.h"

// libarchive asks malloc for as much as a header claims to read ahead, and
// says "Couldn't allocate memory" when it gets nothing, as it does outside
// the fuzzer (a 204-byte 7z claimed 3 TiB). The sanitizer's allocator would
// stop at such a request instead of failing it; the RSS limit still stops
// memory really used.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const memory_source bytes(data, size);
    check_lookup(read_libarchive_description(bytes), max_description_size);
    constexpr std::size_t member_bound = 64 * 1024;
    for (const formats::decoded_member& member : decode_every_libarchive_member(bytes, member_bound).members) check_lookup(member.result, member_bound);
    return 0;
}
