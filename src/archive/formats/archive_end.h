// Where an archive whose members follow one another (ARJ, LHA, ARC, RAR)
// ends without its end mark: CP/M files and XMODEM uploads are padded to
// 128-byte records or 1 KiB blocks with 0x1A (or zeros), and a CP/M file's
// last record may keep what the disk held before. Such bytes after the last
// member that reads are the archive's end, not damage. Uses byte_source only.
#pragma once

#include <cstdint>

#include "byte_source.h"

namespace formats {

// The most padding bytes taken for a padded end: far more than a block.
constexpr std::uint64_t max_end_padding = 64 * 1024;
// A CP/M record: fewer bytes than this after the last member may be anything.
constexpr std::uint64_t cpm_record_size = 128;

// Whether the bytes from `at` to the file's end (`at` within the file) are
// such an end: none, fewer than a record, or up to max_end_padding bytes
// all 0x1A or 0x00. The reader asks only where no header opens.
bool is_padded_end(const byte_source& bytes, std::uint64_t at);

}  // namespace formats
