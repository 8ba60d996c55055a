// The ARJ reader: the member walk, stopped at the first description member.
#include "arj_reader.h"

#include <optional>

#include "arj_members.h"

bool is_arj_archive(const byte_source& archive) { return arj::find_main_header(archive).has_value(); }

description_lookup read_arj_description(const byte_source& archive) {
    std::optional<arj::member> wanted;
    const arj::walk_result walk = arj::walk_members(archive, [&wanted](const arj::member& entry) {
        const std::uint8_t type = entry.fields.file_type;
        if ((type != arj::type_binary && type != arj::type_text) || !is_description_name(entry.fields.name)) return true;
        wanted = entry;
        return false;
    });
    if (wanted) return arj::read_member(archive, *wanted);
    description_lookup lookup;
    if (walk.end == arj::walk_end::damaged) {
        lookup.status = lookup_status::archive_damaged;
        lookup.reason = walk.damage;
    }
    return lookup;
}
