// The LHA reader: the member walk from the first header, stopped at the
// first description member.
#include "lha_reader.h"

#include "lha_headers.h"
#include "lha_members.h"

namespace lha {

bool is_lha_archive(const formats::byte_source& bytes, formats::archive_search search) {
    // With `at_start`, a file without the method name in its place is turned away before the
    // longer search of find_start.
    if (search == formats::archive_search::at_start && !opens_with_method_name(bytes)) return false;
    return find_start(bytes).has_value();
}

formats::description_lookup read_lha_description(const formats::byte_source& bytes) {
    const std::optional<std::uint64_t> start = find_start(bytes);
    if (!start) return formats::lookup_with_status(formats::lookup_status::absent);
    // The three callbacks walk the headers, pick the member and decode it. They hold `bytes` and
    // `start` by reference, so they are valid only during this call.
    return formats::first_description<member>(
        [&](const formats::member_visitor<member>& visit) { return walk_members(bytes, *start, visit); },
        [](const member& header) { return !header.directory && header.path.empty() && is_description_name(header.filename); },
        [&bytes](const member& header) { return read_member(bytes, header, max_description_size); });
}

formats::member_decoding decode_every_member(const formats::byte_source& bytes, std::size_t bound) {
    formats::member_decoding decoding;
    const std::optional<std::uint64_t> start = find_start(bytes);
    if (!start) {
        decoding.reason = formats::not_this_format("LHA");
        return decoding;
    }
    // The visitor goes on after each member, so one that fails to decode is kept with its own
    // status and does not end the walk.
    const formats::walk_result walked = walk_members(bytes, *start, [&](const member& header) {
        if (!header.directory) decoding.members.push_back({header.path + header.filename, read_member(bytes, header, bound)});
        return formats::walk_step::go_on;
    });
    // After damaged headers the members decoded so far stay in the list, with `complete` false and
    // the reason beside them.
    decoding.complete = walked.end != formats::walk_end::damaged;
    decoding.reason = walked.damage;
    return decoding;
}

}  // namespace lha
