// Which of the formats read through libarchive an archive is, from its bytes
// alone, and where the archive starts: at offset 0, or past the executable
// stub of a self-extractor where libarchive looks for it.
// Uses byte_source only.
#pragma once

#include <cstdint>

#include "byte_source.h"

enum class libarchive_format { none, rar4, rar5, seven_zip, cab };

struct archive_start {
    libarchive_format format = libarchive_format::none;
    std::uint64_t offset = 0;  // of the signature
};

// Self-extractors read (the stub begins with "MZ", or "\x7F" "ELF"), with
// libarchive 3.6's bounds:
//  - RAR 1.5-4.x: the signature at a multiple of 16 bytes, from 64 KiB to
//    under 128 KiB into the file;
//  - RAR 5: the same, from 64 KiB to under 512 KiB;
//  - 7z: the signature at any offset from 0x27000 (156 KiB) to under 0x60000
//    (384 KiB), with the CRC of its start header right, as 7-Zip's own
//    stubs are that large and carry the signature bytes in their code.
// A CAB is taken at offset 0 only: libarchive would find one in the first
// 128 KiB of any "MZ" file, which is every Windows installer that embeds one.
archive_start find_libarchive_format(const byte_source& bytes);
