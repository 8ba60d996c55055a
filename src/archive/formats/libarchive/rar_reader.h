// The RAR reader's entry points (format_reader.h), for RAR 1.5 to 4.x and
// RAR 5: our own walk (rar_headers.h) finds the member and tells what
// libarchive does not; libarchive decodes it, but for stored RAR 1.5-4.x
// members, copied and checked here. Uses libarchive and the common ground.
#pragma once

#include <cstddef>

#include "format_reader.h"
#include "member_decoding.h"

namespace rar {

// RAR 1.5-4.x ("Rar!\x1A\x07\x00") or RAR 5 ("Rar!\x1A\x07\x01\x00") at
// offset 0, or past a stub in a self-extractor (archive_signatures.h).
bool is_rar_archive(const formats::byte_source& bytes, formats::archive_search search);

// The first file at the archive's root whose stored name is FILE_ID.DIZ in
// any ASCII case (a directory of that name is not it). Headers are read in
// order up to that member and no further, also in solid archives. absent
// when the bytes are no RAR archive or hold no such member; archive_damaged
// when the headers break off before it is found or are encrypted.
formats::description_lookup read_rar_description(const formats::byte_source& bytes);

// For the tests and the fuzz targets: every file, in our walk's order, with
// libarchive's listing kept in step for the members it decodes.
formats::member_decoding decode_every_member(const formats::byte_source& bytes, std::size_t bound);

}  // namespace rar
