// The ARJ reader's entry points (format_reader.h): detection from the bytes
// and the first root member named FILE_ID.DIZ, decoded (methods 0 to 4)
// bounded to max_description_size, its CRC-32 and header CRC checked.
#pragma once

#include "format_reader.h"

namespace arj {

// Whether the bytes are an ARJ archive: a main header at offset 0, or, past
// a stub, where ARJ's own extractor finds one: in a file that opens as an
// MS-DOS or Windows program ("MZ") or an ELF one, the main header's id (0x60
// 0xEA), a basic header whose CRC holds and the main header's type within
// its first 500 000 bytes.
bool is_arj_archive(const formats::byte_source& archive, formats::archive_search search);

// The first binary or text member at the root whose stored name is
// FILE_ID.DIZ in any case: found with its bytes, or unreadable
// ("encrypted", "damaged (CRC)", "damaged", "method N not supported", "too
// large", "split across volumes"); absent when there is none or no ARJ
// archive; archive_damaged when the headers break off first.
formats::description_lookup read_arj_description(const formats::byte_source& archive);

}  // namespace arj
