// The 7z reader's entry points (format_reader.h): our own walk
// (seven_zip_headers.h) finds the member, what reaching it costs, or that
// there is none, before libarchive reads anything; libarchive lists the
// members before it and decodes it. Uses libarchive and the common ground.
#pragma once

#include <cstddef>

#include "format_reader.h"
#include "member_decoding.h"

namespace seven_zip {

// "7z\xBC\xAF\x27\x1C" at offset 0, or past a stub in a self-extractor
// (archive_signatures.h).
bool is_seven_zip_archive(const formats::byte_source& bytes, formats::archive_search search);

// The first member at the root named FILE_ID.DIZ in any ASCII case that is
// neither a directory nor a link. absent when the bytes are no 7z archive
// or hold no such member; archive_damaged when the header breaks, is
// encrypted or too large; unreadable when the member is encrypted, too
// large, or more than 64 MiB must be decoded to reach it.
formats::description_lookup read_seven_zip_description(const formats::byte_source& bytes);

// For the tests and the fuzz targets: every member with data as libarchive lists it.
formats::member_decoding decode_every_member(const formats::byte_source& bytes, std::size_t bound);

}  // namespace seven_zip
