// The records of the ZOO format: the archive header (its text, the tag
// 0xFDC4A7DC and where the first directory entry is) and the directory
// entries, chained each to the next. The one place where their layouts are
// written.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zoo::format {

constexpr std::uint32_t tag = 0xFDC4A7DC;

namespace archive_header {
constexpr std::size_t size = 34;
constexpr std::size_t tag = 20;
constexpr std::size_t first_entry = 24;
constexpr std::size_t first_entry_negated = 28;
}  // namespace archive_header

// A directory entry: 51 bytes for type 1, 56 and a variable part for type 2.
namespace directory_entry {
constexpr std::size_t short_size = 51;
constexpr std::size_t long_size = 56;
constexpr std::uint8_t long_type = 2;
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
}  // namespace directory_entry

// Methods.
constexpr std::uint8_t method_stored = 0;
constexpr std::uint8_t method_lzd = 1;
constexpr std::uint8_t method_lh5 = 2;

}  // namespace zoo::format
