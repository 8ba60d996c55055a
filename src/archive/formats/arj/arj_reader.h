// The description member of an ARJ archive, read in-process: detection from
// the bytes and the first root member named FILE_ID.DIZ, decoded (methods 0
// to 4) bounded to max_description_size, its CRC-32 and header CRC checked.
#pragma once

#include "byte_source.h"
#include "description_lookup.h"

// Whether the bytes are an ARJ archive: a main header at offset 0, or, for a
// self-extractor, where ARJ's own extractor finds one past the stub. The
// self-extractors read are the files that open as an MS-DOS or Windows
// program ("MZ") or an ELF one, with the main header's id (0x60 0xEA), a
// basic header whose CRC holds and the main header's type within their
// first 500 000 bytes.
bool is_arj_archive(const byte_source& archive);

// The first binary or text member at the root whose stored name is
// FILE_ID.DIZ in any case: found with its bytes and MS-DOS date and time,
// or unreadable ("encrypted", "damaged (CRC)", "damaged", "method N not
// supported", "too large", "split across volumes"); absent when there is
// none or no ARJ archive; archive_damaged when the headers break off first.
description_lookup read_arj_description(const byte_source& archive);
