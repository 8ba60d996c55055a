// The description member FILE_ID.DIZ of LHA archives (LZH, LZS; methods
// -lh0- to -lh7-, -lzs-, -lz4-, -lz5-; headers of levels 0 to 3), read
// in-process through lhasa's library from a byte_source: the first root
// member of that name in header order, its data bounded to
// max_description_size and its CRC-16 verified.
// Uses liblhasa, byte_source and the common ground only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "byte_source.h"
#include "description_lookup.h"

// An LHA header at offset 0 or within the first 64 KiB (see lha_headers.h).
bool is_lha_archive(const byte_source& bytes);

// The archive layer's hook for the member's time when the header keeps a
// Unix time (levels 2 and 3): seconds since 1970 UTC into the MS-DOS date
// and time of the local time zone; false when the time has no MS-DOS form.
// Levels 0 and 1 keep the MS-DOS time itself, given as stored. A null hook
// leaves the others at 0. The same hook as libarchive_description.h's.
using unix_to_local_dos_time = bool (*)(std::int64_t unix_time, std::uint16_t& dos_date, std::uint16_t& dos_time);

// The first member whose stored path is FILE_ID.DIZ in any ASCII case, with
// no directory part. Headers are read in order up to it and no further.
// absent when the bytes are no LHA archive or hold no such member;
// archive_damaged when the headers break off before it is found.
description_lookup read_lha_description(const byte_source& bytes, unix_to_local_dos_time to_local);

// For tests and tools: every member decoded as the description is, each
// bounded to `bound` bytes; `name` is lhasa's path and file name.
// `complete` is false when the headers broke off (`reason` says how).
struct lha_decoded_member {
    std::string name;
    description_lookup result;
};
struct lha_decoding {
    std::vector<lha_decoded_member> members;
    bool complete = false;
    std::string reason;
};
lha_decoding decode_every_lha_member(const byte_source& bytes, std::size_t bound);
