// Reading libarchive's entries: the name, the type, the data in chunks up
// to the bound and one byte more.
#include "libarchive_entries.h"

#include <algorithm>

#include "crc.h"
#include "libarchive_errors.h"

namespace libarchive_glue {
namespace {

using formats::lookup_status;
using formats::lookup_with_status;

constexpr std::size_t read_chunk = 16 * 1024;

// The entry's data, at most `bound` bytes and one more: a longer one is too large.
formats::description_lookup read_bounded(archive* reader, std::size_t bound) {
    // Collected apart from the lookup, so bytes read before a failure or past the bound are
    // dropped with it and never returned as a partial text.
    byte_vector text;
    std::uint8_t chunk[read_chunk];
    for (;;) {
        // The one byte past the bound tells a member of exactly `bound` bytes from a longer one.
        // With a bound of 40000 the reads ask for 16384, 16384, then 7233 bytes. The size check
        // below keeps the difference at 1 or more, since a request for 0 bytes could not be told
        // from the end of the data.
        const std::size_t wanted = std::min(sizeof chunk, bound + 1 - text.size());
        const la_ssize_t got = archive_read_data(reader, chunk, wanted);
        if (got < 0) {
            const char* error = archive_error_string(reader);
            return lookup_with_status(lookup_status::unreadable, member_failure_reason(error != nullptr ? error : ""));
        }
        // An empty member ends here at the first read and counts as found, with no text.
        if (got == 0) return formats::found_lookup(std::move(text));
        text.insert(text.end(), chunk, chunk + got);
        if (text.size() > bound) return lookup_with_status(lookup_status::unreadable, formats::member_too_large_text);
    }
}

}  // namespace

std::string entry_name(archive_entry* entry) {
    // The UTF-8 form is null when the stored name does not convert; the name in the current
    // locale's encoding is then the fallback. With neither, the name is empty, as a string must
    // not be built from a null pointer.
    const char* name = archive_entry_pathname_utf8(entry);
    if (name == nullptr) name = archive_entry_pathname(entry);
    return name != nullptr ? name : "";
}

bool has_data(archive_entry* entry) {
    const auto type = archive_entry_filetype(entry);
    return type != AE_IFDIR && type != AE_IFLNK && archive_entry_hardlink(entry) == nullptr && archive_entry_symlink(entry) == nullptr;
}

bool is_description_entry(archive_entry* entry) { return has_data(entry) && is_description_name(entry_name(entry)); }

bool read_to_its_end(archive* reader) {
    std::uint8_t chunk[read_chunk];
    for (;;) {
        const la_ssize_t got = archive_read_data(reader, chunk, sizeof chunk);
        // 0 is the end of the data, a negative value an error, after which the caller must not go
        // on to the next header as if the member had been passed.
        if (got <= 0) return got == 0;
    }
}

formats::description_lookup read_entry(archive* reader, archive_entry* entry, std::size_t bound,
                                       std::optional<std::uint32_t> expected_crc) {
    if (archive_entry_is_encrypted(entry)) return lookup_with_status(lookup_status::unreadable, formats::member_encrypted_text);
    // A declared size saves decoding a member that is too large. It may be unset or wrong, so
    // read_bounded still counts the bytes itself.
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > static_cast<la_int64_t>(bound)) {
        return lookup_with_status(lookup_status::unreadable, formats::member_too_large_text);
    }
    formats::description_lookup lookup = read_bounded(reader, bound);
    if (lookup.status != lookup_status::found) return lookup;
    if (expected_crc && codec::crc32_of(lookup.text.data(), lookup.text.size()) != *expected_crc) {
        return lookup_with_status(lookup_status::unreadable, formats::member_damaged_crc_text);
    }
    return lookup;
}

// Goes by the reason's text, so read_entry and member_failure_reason must keep using these same
// constants. A CRC mismatch found by read_entry counts as a failure too.
bool library_failed(const formats::description_lookup& lookup) {
    return lookup.status == lookup_status::unreadable && lookup.reason != formats::member_encrypted_text && lookup.reason != formats::member_too_large_text;
}

formats::description_lookup listing_failure(archive* reader, const std::string& error) {
    // The call returns negative values when it does not know or the format cannot tell, so only a
    // value above 0 means encrypted.
    if (archive_read_has_encrypted_entries(reader) > 0 || member_failure_reason(error) == formats::member_encrypted_text) {
        return lookup_with_status(lookup_status::unreadable, formats::member_encrypted_text);
    }
    return lookup_with_status(lookup_status::archive_damaged, formats::archive_damaged_text);
}

// `index` counts from 0 over all the entries listed, directories and links included: index 2 takes
// three headers.
formats::description_lookup read_indexed_entry(libarchive_input& input, std::uint64_t index,
                                               std::optional<std::uint32_t> expected_crc) {
    if (!input.opened()) return lookup_with_status(lookup_status::unreadable, member_failure_reason(input.error()));
    for (std::uint64_t at = 0;; ++at) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(input.handle(), &entry);
        if (status == ARCHIVE_EOF) return lookup_with_status(lookup_status::unreadable, formats::member_damaged_text);
        // Warnings pass, as the entry is still usable; only codes below ARCHIVE_WARN end the
        // search.
        if (status < ARCHIVE_WARN) return lookup_with_status(lookup_status::unreadable, member_failure_reason(input.error()));
        if (at < index) continue;
        // libarchive must see the member our walk found.
        if (!is_description_entry(entry)) return lookup_with_status(lookup_status::unreadable, formats::member_damaged_text);
        return read_entry(input.handle(), entry, max_description_size, expected_crc);
    }
}

formats::member_decoding decode_every_listed_member(const formats::byte_source& bytes, archive_start start, std::size_t bound) {
    formats::member_decoding decoding;
    libarchive_input input(bytes, start);
    if (!input.opened()) {
        decoding.reason = shortened_error(input.error());
        return decoding;
    }
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(input.handle(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status < ARCHIVE_WARN) {
            decoding.reason = shortened_error(input.error());
            return decoding;
        }
        if (!has_data(entry)) continue;
        // The braces evaluate left to right, so the name is copied before the data is read. No CRC
        // is given, which leaves checking to libarchive.
        decoding.members.push_back({entry_name(entry), read_entry(input.handle(), entry, bound)});
        // The failed member stays last in the list with its reason. Encrypted or too large members
        // do not stop the loop.
        if (library_failed(decoding.members.back().result)) {
            decoding.reason = formats::library_failed_text;
            return decoding;
        }
    }
    // Reached only when the list ended at ARCHIVE_EOF; the earlier returns keep the members
    // decoded so far.
    decoding.complete = true;
    return decoding;
}

}  // namespace libarchive_glue
