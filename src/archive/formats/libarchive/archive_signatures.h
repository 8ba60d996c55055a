// Which of the formats read through libarchive an archive is, from its bytes
// alone, and where the archive starts: at offset 0, or past the executable
// stub of a self-extractor. Uses byte_source, the RAR header check and the
// 7z start header only.
#pragma once

#include <cstdint>

#include "byte_source.h"

namespace libarchive_glue {

enum class library_format { none, rar4, rar5, seven_zip, cab };

struct archive_start {
    library_format format = library_format::none;
    std::uint64_t offset = 0;  // of the signature
};

// Self-extractors read: a program (the stub begins with "MZ", or "\x7F"
// "ELF") with the archive's signature within its first 1 MiB, where the
// makers put it (WinRAR's modules at 98,816 and 316,928 bytes, 7-Zip's
// Windows ones from 156 KiB, Debian's 7z -sfx at 498,192), at any offset,
// the first one whose archive opens right: for RAR a main header whose CRC
// holds, for 7z its start header's CRC, as the stubs carry the signatures'
// bytes in their code. libarchive is then fed from the signature on.
// A CAB is taken at offset 0 only: libarchive would find one in the first
// 128 KiB of any "MZ" file, which is every Windows installer that embeds one.
constexpr std::uint64_t sfx_search_size = 1024 * 1024;

// The archive's start: its signature at offset 0, or, with `past_stub`, the
// first one in a self-extractor's stub.
archive_start find_archive_start(const formats::byte_source& bytes, bool past_stub = true);

bool is_rar(library_format format);

}  // namespace libarchive_glue
