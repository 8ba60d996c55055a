// The member walk follows each header's data to the next header; reading a
// member checks its method and sizes before anything is decoded.
#include "arc_members.h"

#include <optional>
#include <string>
#include <utility>

#include "arc_methods.h"
#include "archive_end.h"
#include "crc.h"

namespace arc {
namespace {

using formats::walk_damaged;
using formats::walk_end;
using formats::walk_ended;
using formats::walk_step;

formats::description_lookup unsupported(int method) {
    return formats::unreadable_lookup(formats::method_not_supported(std::to_string(method)));
}

}  // namespace

formats::walk_result walk_members(const formats::byte_source& archive, const formats::member_visitor<member>& visit) {
    const header_read first = read_header(archive, 0);
    if (first.outcome != header_outcome::member || !looks_like_first_header(first.fields)) {
        return walk_ended(walk_end::not_this_format);
    }
    const std::uint64_t size = archive.size();
    std::uint64_t offset = 0;
    // Each header takes 25 bytes at least: the walk ends.
    for (;;) {
        // The file may end where a header would be: ARC ends the list there too.
        if (offset == size) return walk_ended(walk_end::complete);
        const header_read read = read_header(archive, offset);
        if (read.outcome == header_outcome::end_of_archive) return walk_ended(walk_end::complete);
        // Without the end mark: padding after the last member is the archive's end too.
        if (!opens_a_header(read) && formats::is_padded_end(archive, offset)) return walk_ended(walk_end::complete);
        if (read.outcome == header_outcome::truncated) return walk_damaged(formats::archive_truncated_text);
        if (read.outcome == header_outcome::not_a_header) return walk_damaged(formats::archive_damaged_text);
        const member entry{read.fields, offset + read.fields.size};
        if (visit(entry) == walk_step::stop) return walk_ended(walk_end::stopped);
        if (entry.fields.stored_size > size - entry.data_offset) return walk_damaged(formats::archive_truncated_text);
        offset = entry.data_offset + entry.fields.stored_size;
    }
}

formats::description_lookup read_member(const formats::byte_source& archive, const member& entry) {
    using formats::unreadable_lookup;
    const header& fields = entry.fields;
    if (!is_decoded_method(fields.method)) return unsupported(fields.method);
    if (fields.original_size > max_description_size || fields.stored_size > max_description_size) {
        return unreadable_lookup(formats::member_too_large_text);
    }
    byte_vector data(fields.stored_size);
    if (!archive.read_at(entry.data_offset, data.data(), data.size())) return unreadable_lookup(formats::member_damaged_text);
    std::optional<codec::decode_result> decoded =
        decode_method(fields.method, data.data(), data.size(), max_description_size, fields.original_size);
    if (!decoded) return unsupported(fields.method);
    if (decoded->status == codec::decode_status::too_large) return unreadable_lookup(formats::member_too_large_text);
    if (decoded->status == codec::decode_status::damaged) return unreadable_lookup(formats::member_damaged_text);
    if (codec::crc16_of(decoded->bytes.data(), decoded->bytes.size()) != fields.crc) {
        return unreadable_lookup(formats::member_damaged_crc_text);
    }
    if (decoded->bytes.size() != fields.original_size) return unreadable_lookup(formats::member_damaged_text);
    return formats::found_lookup(std::move(decoded->bytes));
}

}  // namespace arc
