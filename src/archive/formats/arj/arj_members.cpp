// The member walk follows each header's data to the next header; reading a
// member checks its flags, method and sizes before anything is decoded.
#include "arj_members.h"

#include <optional>
#include <string>
#include <utility>

#include "archive_end.h"
#include "arj_fastest.h"
#include "crc.h"
#include "lzh_block_decoder.h"

namespace arj {
namespace {

using namespace format;
using formats::walk_damaged;
using formats::walk_end;
using formats::walk_ended;
using formats::walk_step;

// Methods 1 to 3 differ in how hard the packer looks for matches only; the
// unpacker's window is 26 624 bytes.
constexpr lzh_blocks::block_format arj_block_format{26624, 17, 5};

std::optional<byte_vector> unpack(const header& fields, const byte_vector& packed) {
    if (fields.method == method_stored) {
        if (packed.size() != fields.original_size) return std::nullopt;
        return packed;
    }
    if (fields.method == method_fastest) return decode_fastest(packed.data(), packed.size(), fields.original_size);
    return lzh_blocks::decode(packed.data(), packed.size(), fields.original_size, arj_block_format);
}

}  // namespace

formats::walk_result walk_members(const formats::byte_source& archive, const formats::member_visitor<member>& visit) {
    std::optional<std::uint64_t> main_offset = find_main_header(archive);
    if (!main_offset) return walk_ended(walk_end::not_this_format);
    header_read main = read_header(archive, *main_offset);
    if (main.status != header_status::intact) return walk_damaged(formats::archive_truncated_text);
    std::uint64_t next = main.fields.data_offset;
    for (;;) {
        header_read read = read_header(archive, next);
        switch (read.status) {
        case header_status::end_of_archive:
            return walk_ended(walk_end::complete);
        case header_status::no_header:
            // Without the closing header: padding after the last member is the archive's end too.
            if (formats::is_padded_end(archive, next)) return walk_ended(walk_end::complete);
            return walk_damaged(formats::bad_header_text);
        case header_status::truncated:
            return walk_damaged(formats::archive_truncated_text);
        case header_status::not_a_header:
            return walk_damaged(formats::bad_header_text);
        case header_status::bad_crc:
            if (visit(member{read.fields, false}) == walk_step::stop) return walk_ended(walk_end::stopped);
            return walk_damaged(formats::header_crc_text);
        case header_status::intact:
            break;
        }
        if (visit(member{read.fields, true}) == walk_step::stop) return walk_ended(walk_end::stopped);
        next = read.fields.data_offset + read.fields.compressed_size;
    }
}

formats::description_lookup read_member(const formats::byte_source& archive, const member& entry) {
    using formats::unreadable_lookup;
    const header& fields = entry.fields;
    if (!entry.header_intact) return unreadable_lookup(formats::member_damaged_crc_text);
    if (fields.flags & flag_garbled) return unreadable_lookup(formats::member_encrypted_text);
    if (fields.flags & (flag_volume | flag_extfile)) return unreadable_lookup(formats::member_split_text);
    if (fields.method > method_fastest) return unreadable_lookup(formats::method_not_supported(std::to_string(fields.method)));
    if (fields.original_size > max_description_size || fields.compressed_size > formats::max_packed_description_size) {
        return unreadable_lookup(formats::member_too_large_text);
    }
    byte_vector packed(fields.compressed_size);
    if (!archive.read_at(fields.data_offset, packed.data(), packed.size())) return unreadable_lookup(formats::member_damaged_text);
    std::optional<byte_vector> bytes = unpack(fields, packed);
    if (!bytes) return unreadable_lookup(formats::member_damaged_text);
    if (codec::crc32_of(bytes->data(), bytes->size()) != fields.file_crc) return unreadable_lookup(formats::member_damaged_crc_text);
    return formats::found_lookup(std::move(*bytes));
}

}  // namespace arj
