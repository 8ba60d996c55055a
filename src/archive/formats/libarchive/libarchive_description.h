// The description member FILE_ID.DIZ of RAR (1.5 to 4.x and 5), 7z and CAB
// archives, read in-process through libarchive from a byte_source: the
// format told from the bytes, the first root member of that name found in
// header order, its data bounded to max_description_size and its check
// verified. Uses libarchive, byte_source and the common ground only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "byte_source.h"
#include "description_lookup.h"

// RAR 1.5-4.x ("Rar!\x1A\x07\x00") or RAR 5 ("Rar!\x1A\x07\x01\x00"), at
// offset 0 or in a self-extractor (see archive_signatures.h for the bounds).
bool is_rar_archive(const byte_source& bytes);
// "7z\xBC\xAF\x27\x1C" at offset 0 or in a self-extractor.
bool is_7z_archive(const byte_source& bytes);
// "MSCF" and four zero bytes at offset 0.
bool is_cab_archive(const byte_source& bytes);

// The archive layer's hook for the member's time: seconds since 1970 UTC
// (libarchive's mtime) into the MS-DOS date and time of the local time
// zone; false when the time has no MS-DOS form. RAR 1.5-4.x and CAB keep
// the MS-DOS time themselves, which is given as stored without the hook. A
// null hook leaves the others (RAR 5, 7z) at 0.
using unix_to_local_dos_time = bool (*)(std::int64_t unix_time, std::uint16_t& dos_date, std::uint16_t& dos_time);

// The first member at the archive's root whose stored name is FILE_ID.DIZ in
// any ASCII case (a directory or link of that name is not it). Headers are
// read in order up to that member and no further, also in solid archives.
// absent when the bytes are none of these formats or hold no such member;
// archive_damaged when the headers break off before it is found.
description_lookup read_libarchive_description(const byte_source& bytes, unix_to_local_dos_time to_local);

// For tests and tools: every member with data decoded as the description is,
// each bounded to `bound` bytes. `complete` is false when the member list
// broke off (`reason` says how) or the bytes are no such archive.
struct decoded_member {
    std::string name;
    description_lookup result;
};
struct archive_decoding {
    std::vector<decoded_member> members;
    bool complete = false;
    std::string reason;
};
archive_decoding decode_every_libarchive_member(const byte_source& bytes, std::size_t bound);
