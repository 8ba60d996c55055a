// The ARC reader's entry points (format_reader.h), for MS-DOS ARC, CP/M ARK
// and PAK archives: the first member named FILE_ID.DIZ, decoded and its
// CRC-16 verified, never more than max_description_size bytes.
#pragma once

#include "format_reader.h"

namespace arc {

// Whether the bytes are an ARC archive: a first header at offset 0 that
// reads as ARC writes it; self-extractors are not read, so either search
// looks there alone.
bool is_arc_archive(const formats::byte_source& archive, formats::archive_search search);

// The first file member (no information entry, no subdirectory) whose
// stored name is FILE_ID.DIZ in any case: found with its bytes, or
// unreadable ("damaged (CRC)", "damaged", "method N not supported", "too
// large"); absent when there is none or no ARC archive; archive_damaged
// when the headers break off first.
formats::description_lookup read_arc_description(const formats::byte_source& archive);

}  // namespace arc
