// The description member of a ZOO archive, read in-process: detection from
// the archive header's tag and the first live root member named FILE_ID.DIZ,
// decoded (stored, LZD, -lh5-) bounded to max_description_size, its CRC-16
// checked.
#pragma once

#include "byte_source.h"
#include "description_lookup.h"

// Whether the bytes open with a ZOO archive header: the tag 0xFDC4A7DC at
// offset 20 and the first entry's offset beside its negation. Self-extracting
// ZOO programs are not read.
bool is_zoo_archive(const byte_source& archive);

// The first entry not marked deleted whose stored name is FILE_ID.DIZ in any
// case, with no directory (or the directory "."): found with its bytes and
// MS-DOS date and time, or unreadable ("damaged (CRC)", "damaged", "method N
// not supported", "too large"); absent when there is none or no ZOO
// archive; archive_damaged when the chain of entries breaks off first.
description_lookup read_zoo_description(const byte_source& archive);
