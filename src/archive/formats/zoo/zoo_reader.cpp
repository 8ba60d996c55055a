// The ZOO reader: the entry walk, stopped at the first description member.
#include "zoo_reader.h"

#include "zoo_members.h"

namespace zoo {

bool is_zoo_archive(const formats::byte_source& archive, formats::archive_search) {
    return first_entry_offset(archive).has_value();
}

formats::description_lookup read_zoo_description(const formats::byte_source& archive) {
    return formats::first_description<entry>(
        [&archive](const formats::member_visitor<entry>& visit) { return walk_members(archive, visit); },
        [](const entry& member) { return !member.deleted && is_description_name(member.name); },
        [&archive](const entry& member) { return read_member(archive, member); });
}

}  // namespace zoo
