// The RAR reader: our walk finds the member and its index; libarchive reads
// the headers before it in turn (a solid stream needs them) and decodes it.
#include "rar_reader.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "crc.h"
#include "libarchive_entries.h"
#include "libarchive_errors.h"
#include "rar_headers.h"

namespace rar {
namespace {

using formats::lookup_status;
using formats::lookup_with_status;
using libarchive_glue::archive_start;
using libarchive_glue::library_format;

// The most data decoded before the description in a solid stream, where
// passing a member means decoding it: an upload of a few kilobytes could
// make a run decode gigabytes of zeros into a window as large.
constexpr std::uint64_t max_solid_prefix = 64 * 1024 * 1024;
// RAR 1.5-4.x: the version needed to unpack that libarchive's decoder reads.
constexpr unsigned rar29_version = 29;

generation generation_of(library_format format) {
    return format == library_format::rar4 ? generation::rar4 : generation::rar5;
}

std::optional<std::uint32_t> crc_of(const member& file) {
    return file.has_crc ? std::optional<std::uint32_t>(file.crc) : std::nullopt;
}

// Why libarchive cannot read a member that our walk found, before it tries.
std::optional<std::string> unsupported(generation kind, const member& file) {
    if (file.encrypted) return formats::member_encrypted_text;
    if (kind == generation::rar4) {
        if (file.stored) return std::nullopt;
        // libarchive stops at the header of a member that continues a solid stream.
        if (file.solid) return formats::solid_rar_unsupported_text;
        if (file.unpack_version == rar29_version) return std::nullopt;
        if (file.unpack_version == 15) return formats::method_not_supported("RAR 1.5");
        if (file.unpack_version == 20 || file.unpack_version == 26) return formats::method_not_supported("RAR 2.0");
        return formats::method_not_supported("RAR version " + std::to_string(file.unpack_version));
    }
    // RAR 5 keeps the RAR 7 algorithm as version 1, which libarchive 3.6 does not know.
    if (!file.stored && file.unpack_version != 0) return formats::method_not_supported("RAR 7");
    return std::nullopt;
}

bool is_stored_rar4(generation kind, const member& file) { return kind == generation::rar4 && file.stored && !file.encrypted; }

// A stored RAR 1.5-4.x member, copied from the file and checked. libarchive
// is not asked: it refuses the main header of the RAR 1.5-2.x archives that
// keep their comment in it, and a member named like the one before it.
formats::description_lookup read_stored_rar4_member(const formats::byte_source& bytes, const member& file, std::size_t bound) {
    if (file.packed_size > bound || file.unpacked_size > bound) return lookup_with_status(lookup_status::unreadable, formats::member_too_large_text);
    byte_vector text(static_cast<std::size_t>(file.packed_size));
    if (!bytes.read_at(file.data_offset, text.data(), text.size())) return lookup_with_status(lookup_status::unreadable, formats::member_damaged_text);
    if (codec::crc32_of(text.data(), text.size()) != file.crc) return lookup_with_status(lookup_status::unreadable, formats::member_damaged_crc_text);
    if (file.packed_size != file.unpacked_size) return lookup_with_status(lookup_status::unreadable, formats::member_damaged_text);
    return formats::found_lookup(std::move(text));
}

// The archive's start, when the bytes are a RAR archive.
std::optional<archive_start> rar_start(const formats::byte_source& bytes, bool past_stub = true) {
    const archive_start start = libarchive_glue::find_archive_start(bytes, past_stub);
    if (!libarchive_glue::is_rar(start.format)) return std::nullopt;
    return start;
}

}  // namespace

bool is_rar_archive(const formats::byte_source& bytes, formats::archive_search search) {
    return rar_start(bytes, search == formats::archive_search::anywhere).has_value();
}

formats::description_lookup read_rar_description(const formats::byte_source& bytes) {
    const std::optional<archive_start> start = rar_start(bytes);
    if (!start) return lookup_with_status(lookup_status::absent);
    const generation kind = generation_of(start->format);
    // What libarchive lists before the member, and what a solid stream
    // decodes to reach it: the members since the last one that starts the
    // stream anew, whatever their type (a directory's data is decoded too).
    std::uint64_t index = 0;
    std::uint64_t solid_prefix = 0;
    return formats::first_description<member>(
        [&](const formats::member_visitor<member>& visit) {
            return walk_members(bytes, start->offset, kind, [&](const member& file) {
                if (visit(file) == formats::walk_step::stop) return formats::walk_step::stop;
                ++index;
                if (!file.solid) solid_prefix = 0;
                solid_prefix += file.unpacked_size;
                return formats::walk_step::go_on;
            });
        },
        [](const member& file) { return !file.directory && is_description_name(file.name); },
        [&](const member& file) {
            if (std::optional<std::string> reason = unsupported(kind, file)) return lookup_with_status(lookup_status::unreadable, *reason);
            if (is_stored_rar4(kind, file)) return read_stored_rar4_member(bytes, file, max_description_size);
            if (file.solid && solid_prefix > max_solid_prefix) return lookup_with_status(lookup_status::unreadable, formats::solid_prefix_too_large_text);
            libarchive_glue::libarchive_input input(bytes, *start);
            return libarchive_glue::read_indexed_entry(input, index, crc_of(file));
        });
}

formats::member_decoding decode_every_member(const formats::byte_source& bytes, std::size_t bound) {
    formats::member_decoding decoding;
    const std::optional<archive_start> start = rar_start(bytes);
    if (!start) {
        decoding.reason = formats::not_this_format("RAR");
        return decoding;
    }
    const generation kind = generation_of(start->format);
    std::vector<member> files;
    const formats::walk_result walked = walk_members(bytes, start->offset, kind, [&files](const member& file) {
        files.push_back(file);
        return formats::walk_step::go_on;
    });
    libarchive_glue::libarchive_input input(bytes, *start);
    bool listing = input.opened();
    std::string listing_error = input.error();
    for (const member& file : files) {
        archive_entry* entry = nullptr;
        if (listing) {
            const int status = archive_read_next_header(input.handle(), &entry);
            if (status < ARCHIVE_WARN || status == ARCHIVE_EOF) {
                listing = false;
                listing_error = status == ARCHIVE_EOF ? std::string(formats::member_damaged_text) : input.error();
            }
        }
        if (file.directory) continue;
        formats::decoded_member decoded{listing ? libarchive_glue::entry_name(entry) : file.name, {}};
        if (!listing) std::replace(decoded.name.begin(), decoded.name.end(), '\\', '/');
        if (std::optional<std::string> reason = unsupported(kind, file)) {
            decoded.result = lookup_with_status(lookup_status::unreadable, *reason);
        } else if (is_stored_rar4(kind, file)) {
            decoded.result = read_stored_rar4_member(bytes, file, bound);
        } else if (!listing) {
            decoded.result = lookup_with_status(lookup_status::unreadable, libarchive_glue::member_failure_reason(listing_error));
        } else if (!libarchive_glue::has_data(entry)) {
            continue;
        } else {
            decoded.result = libarchive_glue::read_entry(input.handle(), entry, bound, crc_of(file));
            if (libarchive_glue::library_failed(decoded.result)) {
                listing = false;
                listing_error = formats::member_damaged_text;
            }
        }
        decoding.members.push_back(std::move(decoded));
    }
    decoding.complete = walked.end == formats::walk_end::complete;
    decoding.reason = walked.damage;
    return decoding;
}

}  // namespace rar
