// The CAB reader: our walk to the member, the check of its blocks, then
// libarchive's listing to it and its data.
#include "cab_reader.h"

#include <string>

#include "cab_structure.h"
#include "libarchive_entries.h"

namespace cab {
namespace {

using formats::lookup_status;
using formats::lookup_with_status;
using libarchive_glue::library_format;

// Only at offset 0: no stub is searched.
bool is_cab(const formats::byte_source& bytes) {
    // With `false` the search ends after the signatures at offset 0, so a program yields `none`
    // and is no CAB.
    return libarchive_glue::find_archive_start(bytes, false).format == library_format::cab;
}

}  // namespace

bool is_cab_archive(const formats::byte_source& bytes, formats::archive_search) { return is_cab(bytes); }

formats::description_lookup read_cab_description(const formats::byte_source& bytes) {
    if (!is_cab(bytes)) return lookup_with_status(lookup_status::absent);
    // The walk stops at the first matching name, and only that member goes through the last
    // callback.
    return formats::first_description<member>(
        [&bytes](const formats::member_visitor<member>& visit) { return walk_members(bytes, visit); },
        [](const member& entry) { return is_description_name(entry.name); },
        [&bytes](const member& entry) {
            // The size declared in the file's entry is tested first, so an oversized member costs
            // no block reads and no decoding.
            if (entry.size > max_description_size) return lookup_with_status(lookup_status::unreadable, formats::member_too_large_text);
            // An empty string means that the blocks hold; otherwise it is the text of the failure,
            // passed on as it is.
            const std::string blocks = check_member_blocks(bytes, entry);
            if (!blocks.empty()) return lookup_with_status(lookup_status::unreadable, blocks);
            libarchive_glue::libarchive_input input(bytes, {library_format::cab, 0});
            // `index` counts the file entries from 0 in our walk, and picks the same entry in
            // libarchive's listing, so both must count alike.
            return libarchive_glue::read_indexed_entry(input, entry.index);
        });
}

formats::member_decoding decode_every_member(const formats::byte_source& bytes, std::size_t bound) {
    if (!is_cab(bytes)) {
        formats::member_decoding none;
        none.reason = formats::not_this_format("CAB");
        return none;
    }
    // This path takes names and data from libarchive's listing alone, without walk_members or
    // check_member_blocks.
    return libarchive_glue::decode_every_listed_member(bytes, {library_format::cab, 0}, bound);
}

}  // namespace cab
