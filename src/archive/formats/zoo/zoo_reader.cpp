// The ZOO reader: the entry walk, stopped at the first description member.
#include "zoo_reader.h"

#include <optional>

#include "zoo_members.h"

bool is_zoo_archive(const byte_source& archive) { return zoo::first_entry_offset(archive).has_value(); }

description_lookup read_zoo_description(const byte_source& archive) {
    std::optional<zoo::entry> wanted;
    const zoo::walk_result walk = zoo::walk_entries(archive, [&wanted](const zoo::entry& member) {
        if (member.deleted || !is_description_name(member.name)) return true;
        wanted = member;
        return false;
    });
    if (wanted) return zoo::read_member(archive, *wanted);
    description_lookup lookup;
    if (walk.end == zoo::walk_end::damaged) {
        lookup.status = lookup_status::archive_damaged;
        lookup.reason = walk.damage;
    }
    return lookup;
}
