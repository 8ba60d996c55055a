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
namespace {

constexpr std::uint8_t method_stored = 0;
constexpr std::uint8_t method_lzd = 1;
constexpr std::uint8_t method_lh5 = 2;

walk_result damaged(std::string how) { return {walk_end::damaged, std::move(how)}; }

}  // namespace

walk_result walk_entries(const byte_source& archive, const std::function<bool(const entry&)>& visit) {
    std::optional<std::uint64_t> first = first_entry_offset(archive);
    if (!first) return {};
    const std::uint64_t most_entries = archive.size() / short_entry_size + 1;
    std::uint64_t offset = *first;
    for (std::uint64_t count = 0; count < most_entries; ++count) {
        entry_read read = read_entry(archive, offset);
        switch (read.status) {
        case entry_status::end_of_chain:
            return {walk_end::complete, {}};
        case entry_status::truncated:
            return damaged("truncated");
        case entry_status::bad_entry:
            return damaged("bad directory entry");
        case entry_status::intact:
            break;
        }
        if (!visit(read.fields)) return {walk_end::stopped, {}};
        offset = read.fields.next;
    }
    return damaged("directory loop");
}

description_lookup read_member(const byte_source& archive, const entry& member) {
    if (member.method > method_lh5) return unreadable_lookup("method " + std::to_string(member.method) + " not supported");
    if (member.original_size > max_description_size || member.packed_size > max_packed_description_size) {
        return unreadable_lookup("too large");
    }
    byte_vector packed(member.packed_size);
    if (!archive.read_at(member.data_offset, packed.data(), packed.size())) return unreadable_lookup("damaged");
    byte_vector bytes;
    if (member.method == method_stored) {
        if (packed.size() != member.original_size) return unreadable_lookup("damaged");
        bytes = std::move(packed);
    } else if (member.method == method_lzd) {
        codec::decode_result decoded = decode_zoo_lzd(packed.data(), packed.size(), max_description_size);
        if (decoded.status == codec::decode_status::too_large) return unreadable_lookup("too large");
        if (decoded.status != codec::decode_status::ok || decoded.bytes.size() != member.original_size) {
            return unreadable_lookup("damaged");
        }
        bytes = std::move(decoded.bytes);
    } else {
        std::optional<byte_vector> decoded = decode_lzh_blocks(packed.data(), packed.size(), member.original_size, lh5_format);
        if (!decoded) return unreadable_lookup("damaged");
        bytes = std::move(*decoded);
    }
    if (codec::crc16_of(bytes.data(), bytes.size()) != member.crc) return unreadable_lookup("damaged (CRC)");
    description_lookup lookup;
    lookup.status = lookup_status::found;
    lookup.text = std::move(bytes);
    lookup.dos_date = member.dos_date;
    lookup.dos_time = member.dos_time;
    return lookup;
}

}  // namespace zoo
