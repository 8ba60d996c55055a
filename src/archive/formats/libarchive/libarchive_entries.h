// The entries that libarchive lists, as the RAR, 7z and CAB readers take
// them: a member with data, its name, its data read bounded, the members
// passed to reach one, and every member decoded for the tests. Uses
// libarchive and the common ground only.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "archive_signatures.h"
#include "description_lookup.h"
#include "libarchive_input.h"
#include "member_decoding.h"

namespace libarchive_glue {

std::string entry_name(archive_entry* entry);

// A member with data: not a directory nor a link (a 7z member written from a
// pipe may carry the pipe's file type).
bool has_data(archive_entry* entry);

bool is_description_entry(archive_entry* entry);

// Reads the data of the entry just listed to its end. libarchive 3.6.2 fails
// to skip a 7z member of a solid stream whose size is a multiple of 64 KiB
// ("Truncated 7-Zip file body" at the next member), which reading passes.
bool read_to_its_end(archive* reader);

// Reads the entry that libarchive has just listed, at most `bound` bytes;
// `expected_crc`, when our own walk knows the member's CRC-32, is checked
// too (libarchive 3.6 leaves a stored RAR 5 member's unchecked).
formats::description_lookup read_entry(archive* reader, archive_entry* entry, std::size_t bound,
                                       std::optional<std::uint32_t> expected_crc = std::nullopt);

// Whether libarchive failed while it read the member's data: its state is
// then not to be trusted for another member (its CAB reader of 3.6 crashes
// on the next member after some damaged blocks).
bool library_failed(const formats::description_lookup& lookup);

// A header that libarchive could not read, before the description was found.
formats::description_lookup listing_failure(archive* reader, const std::string& error);

// libarchive's entry `index`, which must be the description member our walk
// found: its data read by read_entry.
formats::description_lookup read_indexed_entry(libarchive_input& input, std::uint64_t index,
                                               std::optional<std::uint32_t> expected_crc = std::nullopt);

// For the tests and the fuzz targets: every member with data that libarchive
// lists from `start`, decoded as the description is, each bounded to `bound`.
formats::member_decoding decode_every_listed_member(const formats::byte_source& bytes, archive_start start, std::size_t bound);

}  // namespace libarchive_glue
