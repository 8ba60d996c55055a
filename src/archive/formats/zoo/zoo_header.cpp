// Reading ZOO's archive header and directory entries.
#include "zoo_header.h"

#include <algorithm>
#include <cstring>

#include "byte_order.h"

namespace zoo {
namespace {

using namespace format;

// The text of a field up to its first NUL.
std::string text_of(const std::uint8_t* field, std::size_t size) {
    const void* end = std::memchr(field, 0, size);
    const std::size_t length = end ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - field) : size;
    return std::string(reinterpret_cast<const char*>(field), length);
}

bool names_the_root(const std::string& directory) { return directory.empty() || directory == "."; }

void parse_fixed_fields(const std::uint8_t* bytes, std::uint64_t offset, entry& out) {
    out.offset = offset;
    out.method = bytes[directory_entry::method];
    out.next = codec::le32(bytes + directory_entry::next);
    out.data_offset = codec::le32(bytes + directory_entry::data_offset);
    out.crc = codec::le16(bytes + directory_entry::crc);
    out.original_size = codec::le32(bytes + directory_entry::original_size);
    out.packed_size = codec::le32(bytes + directory_entry::packed_size);
    out.deleted = bytes[directory_entry::deleted] == 1;
    out.name = text_of(bytes + directory_entry::short_name, directory_entry::short_name_size);
}

// The long name and the directory of a type 2 entry, read into `out.name`.
entry_status read_variable_part(const formats::byte_source& archive, std::uint64_t offset, entry& out) {
    std::uint8_t fixed_tail[directory_entry::long_size - directory_entry::short_size];
    if (!archive.read_at(offset + directory_entry::short_size, fixed_tail, sizeof fixed_tail)) return entry_status::truncated;
    const std::size_t variable_size = codec::le16(fixed_tail + (directory_entry::variable_size - directory_entry::short_size));
    std::uint8_t lengths[2] = {0, 0};
    const std::size_t lengths_size = std::min<std::size_t>(variable_size, sizeof lengths);
    if (lengths_size > 0 && !archive.read_at(offset + directory_entry::long_size, lengths, lengths_size)) {
        return entry_status::truncated;
    }
    const std::size_t long_length = lengths[0];
    const std::size_t directory_length = lengths[1];
    if (lengths_size + long_length + directory_length > variable_size) return entry_status::bad_entry;
    std::uint8_t names[2 * 255];
    const std::size_t names_size = long_length + directory_length;
    if (names_size > 0 && !archive.read_at(offset + directory_entry::long_name, names, names_size)) {
        return entry_status::truncated;
    }
    const std::string long_name = text_of(names, long_length);
    const std::string directory = text_of(names + long_length, directory_length);
    if (!long_name.empty()) out.name = long_name;
    if (!names_the_root(directory)) out.name = directory + "/" + out.name;
    return entry_status::intact;
}

}  // namespace

std::optional<std::uint64_t> first_entry_offset(const formats::byte_source& archive) {
    std::uint8_t header[archive_header::size];
    if (!archive.read_at(0, header, sizeof header)) return std::nullopt;
    if (codec::le32(header + archive_header::tag) != format::tag) return std::nullopt;
    const std::uint32_t first = codec::le32(header + archive_header::first_entry);
    const std::uint32_t negated = codec::le32(header + archive_header::first_entry_negated);
    if (static_cast<std::uint32_t>(first + negated) != 0 || first < archive_header::size) return std::nullopt;
    return first;
}

entry_read read_entry(const formats::byte_source& archive, std::uint64_t offset) {
    entry_read result;
    std::uint8_t bytes[directory_entry::short_size];
    if (!archive.read_at(offset, bytes, sizeof bytes)) {
        result.status = entry_status::truncated;
        return result;
    }
    if (codec::le32(bytes + directory_entry::tag) != format::tag) return result;
    parse_fixed_fields(bytes, offset, result.fields);
    if (result.fields.next == 0) {
        result.status = entry_status::end_of_chain;
        return result;
    }
    result.status = bytes[directory_entry::type] == directory_entry::long_type ? read_variable_part(archive, offset, result.fields)
                                                                  : entry_status::intact;
    return result;
}

}  // namespace zoo
