// The CAB reader's entry points (format_reader.h): our own walk
// (cab_structure.h) finds the member and checks the data blocks that hold
// it; libarchive decodes it. Uses libarchive and the common ground.
#pragma once

#include <cstddef>

#include "format_reader.h"
#include "member_decoding.h"

namespace cab {

// "MSCF" and four zero bytes at offset 0, for either search: no
// self-extractor is read.
bool is_cab_archive(const formats::byte_source& bytes, formats::archive_search search);

// The first member whose stored name is FILE_ID.DIZ in any ASCII case.
formats::description_lookup read_cab_description(const formats::byte_source& bytes);

// For the tests and the fuzz targets: every member as libarchive lists it.
formats::member_decoding decode_every_member(const formats::byte_source& bytes, std::size_t bound);

}  // namespace cab
