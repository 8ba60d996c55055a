// The ARJ reader: the member walk, stopped at the first description member.
#include "arj_reader.h"

#include <cstdint>

#include "arj_members.h"

namespace arj {

bool is_arj_archive(const formats::byte_source& archive, formats::archive_search search) {
    if (search == formats::archive_search::at_start) {
        std::uint8_t id[2] = {};
        if (!archive.read_at(0, id, sizeof id) || id[0] != format::header_id_first || id[1] != format::header_id_second) {
            return false;
        }
    }
    return find_main_header(archive).has_value();
}

formats::description_lookup read_arj_description(const formats::byte_source& archive) {
    return formats::first_description<member>(
        [&archive](const formats::member_visitor<member>& visit) { return walk_members(archive, visit); },
        [](const member& entry) {
            const std::uint8_t type = entry.fields.file_type;
            return (type == format::type_binary || type == format::type_text) && is_description_name(entry.fields.name);
        },
        [&archive](const member& entry) { return read_member(archive, entry); });
}

}  // namespace arj
