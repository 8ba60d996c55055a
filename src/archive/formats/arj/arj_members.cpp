// The member walk follows each header's data to the next header; reading a
// member checks its flags, method and sizes before anything is decoded.
#include "arj_members.h"

#include <optional>
#include <string>
#include <utility>

#include "archive_end.h"
#include "arj_fastest.h"
#include "arj_timestamp.h"
#include "crc.h"
#include "lzh_block_decoder.h"

namespace arj {
namespace {

// Methods 1 to 3 differ in how hard the packer looks for matches only; the
// unpacker's window is 26 624 bytes.
constexpr lzh_block_format arj_block_format{26624, 17, 5};
constexpr std::uint8_t method_stored = 0;
constexpr std::uint8_t method_fastest = 4;

std::optional<byte_vector> unpack(const header& fields, const byte_vector& packed) {
    if (fields.method == method_stored) {
        if (packed.size() != fields.original_size) return std::nullopt;
        return packed;
    }
    if (fields.method == method_fastest) return decode_arj_fastest(packed.data(), packed.size(), fields.original_size);
    return decode_lzh_blocks(packed.data(), packed.size(), fields.original_size, arj_block_format);
}

}  // namespace

walk_result walk_members(const byte_source& archive, const std::function<bool(const member&)>& visit) {
    walk_result result;
    std::optional<std::uint64_t> main_offset = find_main_header(archive);
    if (!main_offset) return result;
    header_read main = read_header(archive, *main_offset);
    if (main.status != header_status::intact) {
        result.end = walk_end::damaged;
        result.damage = "truncated";
        return result;
    }
    std::uint64_t next = main.fields.data_offset;
    for (;;) {
        header_read read = read_header(archive, next);
        switch (read.status) {
        case header_status::end_of_archive:
            result.end = walk_end::complete;
            return result;
        case header_status::no_header:
            // Without the closing header: padding after the last member is the archive's end too.
            if (is_padded_end(archive, next)) {
                result.end = walk_end::complete;
                return result;
            }
            result.end = walk_end::damaged;
            result.damage = "bad header";
            return result;
        case header_status::truncated:
            result.end = walk_end::damaged;
            result.damage = "truncated";
            return result;
        case header_status::not_a_header:
            result.end = walk_end::damaged;
            result.damage = "bad header";
            return result;
        case header_status::bad_crc:
            result.end = walk_end::damaged;
            result.damage = "header CRC";
            if (!visit(member{read.fields, false})) result.end = walk_end::stopped;
            return result;
        case header_status::intact:
            break;
        }
        if (!visit(member{read.fields, true})) {
            result.end = walk_end::stopped;
            return result;
        }
        next = read.fields.data_offset + read.fields.compressed_size;
    }
}

description_lookup read_member(const byte_source& archive, const member& entry) {
    const header& fields = entry.fields;
    if (!entry.header_intact) return unreadable_lookup("damaged (CRC)");
    if (fields.flags & flag_garbled) return unreadable_lookup("encrypted");
    if (fields.flags & (flag_volume | flag_extfile)) return unreadable_lookup("split across volumes");
    if (fields.method > method_fastest) return unreadable_lookup("method " + std::to_string(fields.method) + " not supported");
    if (fields.original_size > max_description_size || fields.compressed_size > max_packed_description_size) {
        return unreadable_lookup("too large");
    }
    byte_vector packed(fields.compressed_size);
    if (!archive.read_at(fields.data_offset, packed.data(), packed.size())) return unreadable_lookup("damaged");
    std::optional<byte_vector> bytes = unpack(fields, packed);
    if (!bytes) return unreadable_lookup("damaged");
    if (codec::crc32_of(bytes->data(), bytes->size()) != fields.file_crc) return unreadable_lookup("damaged (CRC)");
    description_lookup lookup;
    lookup.status = lookup_status::found;
    lookup.text = std::move(*bytes);
    const dos_stamp stamp = member_dos_stamp(fields.host_os, fields.timestamp);
    lookup.dos_date = stamp.date;
    lookup.dos_time = stamp.time;
    return lookup;
}

}  // namespace arj
