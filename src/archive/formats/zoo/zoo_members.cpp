// The entry walk follows each entry's link to the next; a chain longer than
// the archive has room for entries is a loop. Reading a member checks its
// method and sizes before anything is decoded.
#include "zoo_members.h"

#include <optional>
#include <string>
#include <utility>

#include "crc.h"
#include "lzh_block_decoder.h"
#include "zoo_lzd.h"

namespace zoo {

using namespace format;
using formats::walk_damaged;
using formats::walk_end;
using formats::walk_ended;
using formats::walk_step;

formats::walk_result walk_members(const formats::byte_source& archive, const formats::member_visitor<entry>& visit) {
    std::optional<std::uint64_t> first = first_entry_offset(archive);
    if (!first) return walk_ended(walk_end::not_this_format);
    const std::uint64_t most_entries = archive.size() / directory_entry::short_size + 1;
    std::uint64_t offset = *first;
    for (std::uint64_t count = 0; count < most_entries; ++count) {
        entry_read read = read_entry(archive, offset);
        switch (read.status) {
        case entry_status::end_of_chain:
            return walk_ended(walk_end::complete);
        case entry_status::truncated:
            return walk_damaged(formats::archive_truncated_text);
        case entry_status::bad_entry:
            return walk_damaged(formats::bad_directory_entry_text);
        case entry_status::intact:
            break;
        }
        if (visit(read.fields) == walk_step::stop) return walk_ended(walk_end::stopped);
        offset = read.fields.next;
    }
    return walk_damaged(formats::directory_loop_text);
}

formats::description_lookup read_member(const formats::byte_source& archive, const entry& member) {
    using formats::unreadable_lookup;
    if (member.method > method_lh5) return unreadable_lookup(formats::method_not_supported(std::to_string(member.method)));
    if (member.original_size > max_description_size || member.packed_size > formats::max_packed_description_size) {
        return unreadable_lookup(formats::member_too_large_text);
    }
    byte_vector packed(member.packed_size);
    if (!archive.read_at(member.data_offset, packed.data(), packed.size())) return unreadable_lookup(formats::member_damaged_text);
    byte_vector bytes;
    if (member.method == method_stored) {
        if (packed.size() != member.original_size) return unreadable_lookup(formats::member_damaged_text);
        bytes = std::move(packed);
    } else if (member.method == method_lzd) {
        codec::decode_result decoded = decode_lzd(packed.data(), packed.size(), max_description_size);
        if (decoded.status == codec::decode_status::too_large) return unreadable_lookup(formats::member_too_large_text);
        if (decoded.status != codec::decode_status::ok || decoded.bytes.size() != member.original_size) {
            return unreadable_lookup(formats::member_damaged_text);
        }
        bytes = std::move(decoded.bytes);
    } else {
        std::optional<byte_vector> decoded =
            lzh_blocks::decode(packed.data(), packed.size(), member.original_size, lzh_blocks::lh5_format);
        if (!decoded) return unreadable_lookup(formats::member_damaged_text);
        bytes = std::move(*decoded);
    }
    if (codec::crc16_of(bytes.data(), bytes.size()) != member.crc) return unreadable_lookup(formats::member_damaged_crc_text);
    return formats::found_lookup(std::move(bytes));
}

}  // namespace zoo
