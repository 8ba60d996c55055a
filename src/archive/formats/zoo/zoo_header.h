// ZOO's records: the archive header (its text, the tag 0xFDC4A7DC and
// where the first directory entry is) and the directory entries, chained
// each to the next. Reads through byte_source only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "byte_source.h"

namespace zoo {

constexpr std::uint32_t zoo_tag = 0xFDC4A7DC;
constexpr std::size_t min_archive_header_size = 34;

// Fields of the archive header.
namespace archive_field {
constexpr std::size_t tag = 20;
constexpr std::size_t first_entry = 24;
constexpr std::size_t first_entry_negated = 28;
}  // namespace archive_field

// Fields of a directory entry: 51 bytes for type 1, 56 and a variable part for type 2.
namespace entry_field {
constexpr std::size_t tag = 0;
constexpr std::size_t type = 4;
constexpr std::size_t method = 5;
constexpr std::size_t next = 6;
constexpr std::size_t data_offset = 10;
constexpr std::size_t date = 14;
constexpr std::size_t time = 16;
constexpr std::size_t crc = 18;
constexpr std::size_t original_size = 20;
constexpr std::size_t packed_size = 24;
constexpr std::size_t deleted = 30;
constexpr std::size_t short_name = 38;
constexpr std::size_t short_name_size = 13;
constexpr std::size_t variable_size = 51;
// The variable part: the long name's and the directory's lengths, then both.
constexpr std::size_t long_name_length = 56;
constexpr std::size_t directory_length = 57;
constexpr std::size_t long_name = 58;
}  // namespace entry_field

constexpr std::size_t short_entry_size = 51;
constexpr std::size_t long_entry_size = 56;
constexpr std::uint8_t long_entry_type = 2;

struct entry {
    std::uint64_t offset = 0;
    std::uint8_t method = 0;
    std::uint32_t next = 0;
    std::uint32_t data_offset = 0;
    std::uint16_t dos_date = 0;
    std::uint16_t dos_time = 0;
    std::uint16_t crc = 0;
    std::uint32_t original_size = 0;
    std::uint32_t packed_size = 0;
    bool deleted = false;
    // The stored name: the long name when there is one, else the MS-DOS one,
    // after the directory and a '/' when the entry names a directory other
    // than the root ("" or ".").
    std::string name;
};

enum class entry_status {
    intact,
    end_of_chain,  // the entry that closes the chain (its next is 0)
    truncated,     // the bytes end inside the entry
    bad_entry,     // no tag, or names that do not fit the entry
};

struct entry_read {
    entry_status status = entry_status::bad_entry;
    entry fields;
};

// Where the first directory entry is, when the bytes open with a ZOO archive header.
std::optional<std::uint64_t> first_entry_offset(const byte_source& archive);

entry_read read_entry(const byte_source& archive, std::uint64_t offset);

}  // namespace zoo
