// The LHA reader's entry points (format_reader.h), for LZH and LZS archives
// (methods -lh0- to -lh7-, -lzs-, -lz4-, -lz5-; headers of levels 0 to 3)
// read in-process through lhasa's library: the first root member named
// FILE_ID.DIZ in header order, its data bounded to max_description_size
// and its CRC-16 verified.
#pragma once

#include <cstddef>

#include "format_reader.h"
#include "member_decoding.h"

namespace lha {

// An LHA header at offset 0 (a method name at offset 2 of the file, and a
// header within its first 64 KiB) or, past a stub, within the first 64 KiB
// of any file (see lha_headers.h).
bool is_lha_archive(const formats::byte_source& bytes, formats::archive_search search);

// The first member whose stored path is FILE_ID.DIZ in any ASCII case, with
// no directory part. Headers are read in order up to it and no further.
// absent when the bytes are no LHA archive or hold no such member;
// archive_damaged when the headers break off before it is found.
formats::description_lookup read_lha_description(const formats::byte_source& bytes);

// For the tests and the fuzz targets: every member but the directories
// decoded as the description is, each bounded to `bound` bytes; a member's
// name is lhasa's path and file name.
formats::member_decoding decode_every_member(const formats::byte_source& bytes, std::size_t bound);

}  // namespace lha
