// The 7z reader: our walk first, then libarchive's listing to the member
// (reading each one passed to its end, see read_to_its_end) and its data.
#include "seven_zip_reader.h"

#include <optional>

#include "libarchive_entries.h"
#include "libarchive_errors.h"
#include "seven_zip_headers.h"

namespace seven_zip {
namespace {

using formats::lookup_status;
using formats::lookup_with_status;
using libarchive_glue::archive_start;

// The most data decoded before the description: 7z is taken as solid, as
// 7-Zip writes it unless told otherwise, and passing a member means
// decoding it.
constexpr std::uint64_t max_solid_prefix = 64 * 1024 * 1024;
// libarchive holds a 7z's whole header and some 83 bytes a member (measured:
// 26 MB for 200,000 members of short names, 50 MB with names of 64
// characters): it is given an archive only when that stays within the
// budget, so that a run stays under 32 MiB.
constexpr std::uint64_t libarchive_list_budget = 24 * 1024 * 1024;
constexpr std::uint64_t libarchive_bytes_per_member = 96;

std::optional<archive_start> seven_zip_start(const formats::byte_source& bytes, bool past_stub = true) {
    const archive_start start = libarchive_glue::find_archive_start(bytes, past_stub);
    if (start.format != libarchive_glue::library_format::seven_zip) return std::nullopt;
    return start;
}

// libarchive's listing to the member our walk found, and its data.
formats::description_lookup read_listed(const formats::byte_source& bytes, archive_start start, std::uint64_t index) {
    libarchive_glue::libarchive_input input(bytes, start);
    if (!input.opened()) return lookup_with_status(lookup_status::archive_damaged, formats::archive_damaged_text);
    for (std::uint64_t at = 0;; ++at) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(input.handle(), &entry);
        if (status == ARCHIVE_EOF) return lookup_with_status(lookup_status::unreadable, formats::member_damaged_text);
        if (status < ARCHIVE_WARN) return libarchive_glue::listing_failure(input.handle(), input.error());
        if (at == index) {
            // libarchive must see the member our walk found.
            if (!libarchive_glue::is_description_entry(entry)) return lookup_with_status(lookup_status::unreadable, formats::member_damaged_text);
            return libarchive_glue::read_entry(input.handle(), entry, max_description_size);
        }
        if (!libarchive_glue::read_to_its_end(input.handle())) return libarchive_glue::listing_failure(input.handle(), input.error());
    }
}

}  // namespace

bool is_seven_zip_archive(const formats::byte_source& bytes, formats::archive_search search) {
    return seven_zip_start(bytes, search == formats::archive_search::anywhere).has_value();
}

formats::description_lookup read_seven_zip_description(const formats::byte_source& bytes) {
    const std::optional<archive_start> start = seven_zip_start(bytes);
    if (!start) return lookup_with_status(lookup_status::absent);
    header_facts facts;
    std::uint64_t decoded_before = 0;  // the unpacked bytes of every member before it, of any type
    return formats::first_description<member>(
        [&](const formats::member_visitor<member>& visit) {
            return walk_members(bytes, start->offset, [&](const member& entry) {
                if (visit(entry) == formats::walk_step::stop) return formats::walk_step::stop;
                decoded_before += entry.size;
                return formats::walk_step::go_on;
            }, &facts);
        },
        [](const member& entry) { return entry.named_as_description && !entry.directory && !entry.link; },
        [&](const member& entry) {
            if (entry.encrypted) return lookup_with_status(lookup_status::unreadable, formats::member_encrypted_text);
            if (entry.size > max_description_size) return lookup_with_status(lookup_status::unreadable, formats::member_too_large_text);
            if (decoded_before > max_solid_prefix) return lookup_with_status(lookup_status::unreadable, formats::solid_prefix_too_large_text);
            if (facts.header_size + facts.members * libarchive_bytes_per_member > libarchive_list_budget) {
                return lookup_with_status(lookup_status::unreadable, formats::member_list_too_large_text);
            }
            return read_listed(bytes, *start, entry.index);
        });
}

formats::member_decoding decode_every_member(const formats::byte_source& bytes, std::size_t bound) {
    const std::optional<archive_start> start = seven_zip_start(bytes);
    if (!start) {
        formats::member_decoding none;
        none.reason = formats::not_this_format("7z");
        return none;
    }
    return libarchive_glue::decode_every_listed_member(bytes, *start, bound);
}

}  // namespace seven_zip
