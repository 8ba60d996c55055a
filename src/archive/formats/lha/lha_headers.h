// Where an LHA (LZH, LZS) archive's first header is, from the bytes alone:
// at offset 0, or past the stub of a self-extractor (LHA's own .EXE and
// LHarc's or LArc's .COM ones, and any other program in front), searched as
// LHA's extractors search it: the first header within the first 64 KiB.
// A header is "-l??-" at its offset 2 with, for levels 0 and 1, its checksum
// right, and for levels 2 and 3 its chain of extended headers inside it.
// Also what the reader needs where lhasa stops: a level 0 header without
// its CRC-16, and what stands after the last member.
// Uses byte_source only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "byte_source.h"

// How far into the file the first header may start.
constexpr std::uint64_t lha_stub_search_size = 64 * 1024;

std::optional<std::uint64_t> find_lha_start(const byte_source& bytes);

// The MS-DOS date and time kept in a level 0 or 1 header (`raw` its first
// bytes); levels 2 and 3 keep a Unix time instead.
struct lha_dos_stamp {
    std::uint16_t date = 0;
    std::uint16_t time = 0;
};
std::optional<lha_dos_stamp> lha_header_dos_stamp(const std::uint8_t* raw, std::size_t length);

// A level 0 header without the CRC-16 field, as some CP/M writers made them
// (its length counts the fields up to the name and no more): lhasa 0.3.1
// takes such a header for a broken one and stops there, though the member
// behind it reads, so the reader takes these headers itself.
struct lha_crc_less_header {
    char method[6] = {};  // "-lh1-" and the like, NUL-terminated
    std::uint32_t compressed_length = 0;
    std::uint32_t length = 0;
    lha_dos_stamp stamp;
    std::string name;     // as stored, '\' or 0xFF between directories
    std::uint64_t size = 0;  // of the whole header
};
std::optional<lha_crc_less_header> read_crc_less_level0_header(const byte_source& bytes, std::uint64_t at);

// What stands where a header would follow the last member read: the 0x00
// end mark or the file's end; else a header shows its method name at its
// offset 2, and one that the file ends inside is cut, one that lhasa could
// not read broken; bytes that show none are the archive's end when they are
// padding (archive_end.h), else a broken header.
enum class lha_tail { end, truncated, broken };
lha_tail lha_tail_at(const byte_source& bytes, std::uint64_t at);
