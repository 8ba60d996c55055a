// The ARC reader: the member walk, stopped at the first description member.
#include "arc_reader.h"

#include "arc_members.h"

namespace arc {

bool is_arc_archive(const formats::byte_source& archive, formats::archive_search) {
    const header_read first = read_header(archive, 0);
    return first.outcome == header_outcome::member && looks_like_first_header(first.fields);
}

formats::description_lookup read_arc_description(const formats::byte_source& archive) {
    return formats::first_description<member>(
        [&archive](const formats::member_visitor<member>& visit) { return walk_members(archive, visit); },
        [](const member& entry) { return entry.fields.is_file() && is_description_name(entry.fields.name); },
        [&archive](const member& entry) { return read_member(archive, entry); });
}

}  // namespace arc
