// The ZOO reader's entry points (format_reader.h): detection from the
// archive header's tag and the first live root member named FILE_ID.DIZ,
// decoded (stored, LZD, -lh5-) bounded to max_description_size, its CRC-16
// checked.
#pragma once

#include "format_reader.h"

namespace zoo {

// Whether the bytes open with a ZOO archive header: the tag 0xFDC4A7DC at
// offset 20 and the first entry's offset beside its negation. Self-extracting
// ZOO programs are not read, so either search looks at offset 0 alone.
bool is_zoo_archive(const formats::byte_source& archive, formats::archive_search search);

// The first entry not marked deleted whose stored name is FILE_ID.DIZ in any
// case, with no directory (or the directory "."): found with its bytes, or
// unreadable ("damaged (CRC)", "damaged", "method N not supported", "too
// large"); absent when there is none or no ZOO archive; archive_damaged
// when the chain of entries breaks off first.
formats::description_lookup read_zoo_description(const formats::byte_source& archive);

}  // namespace zoo
