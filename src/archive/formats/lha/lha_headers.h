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
#include "lha_format.h"

namespace lha {

// How far into the file the first header may start.
constexpr std::uint64_t stub_search_size = 64 * 1024;

std::optional<std::uint64_t> find_start(const formats::byte_source& bytes);

// Whether the file's first bytes show a method name where a header at
// offset 0 keeps it ("-" at offsets 2 and 6).
bool opens_with_method_name(const formats::byte_source& bytes);

// A level 0 header without the CRC-16 field, as some CP/M writers made them
// (its length counts the fields up to the name and no more): lhasa 0.3.1
// takes such a header for a broken one and stops there, though the member
// behind it reads, so the reader takes these headers itself.
struct crc_less_header {
    char method[format::common::method_size + 1] = {};  // "-lh1-" and the like, NUL-terminated
    std::uint32_t compressed_length = 0;
    std::uint32_t length = 0;
    std::string name;        // as stored, '\' or 0xFF between directories
    std::uint64_t size = 0;  // of the whole header
};
std::optional<crc_less_header> read_crc_less_level0_header(const formats::byte_source& bytes, std::uint64_t at);

// What stands where a header would follow the last member read: the 0x00
// end mark or the file's end; else a header shows its method name at its
// offset 2, and one that the file ends inside is cut, one that lhasa could
// not read broken; bytes that show none are the archive's end when they are
// padding (archive_end.h), else a broken header.
enum class tail { end, truncated, broken };
tail tail_at(const formats::byte_source& bytes, std::uint64_t at);

}  // namespace lha
