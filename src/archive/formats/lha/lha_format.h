// The header forms of LHA (LZH, LZS) archives, levels 0 to 3: the offsets
// of the fields that telling a header from other bytes and reading one
// without lhasa need. The one place where they are written.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lha::format {

// Fields common to every level.
namespace common {
constexpr std::size_t method = 2;  // "-lh5-" and the like, 5 bytes
constexpr std::size_t method_size = 5;
constexpr std::size_t compressed_length = 7;
constexpr std::size_t length = 11;
constexpr std::size_t dos_stamp = 15;  // levels 0 and 1; a Unix time at 2 and 3
constexpr std::size_t level = 20;
constexpr std::size_t size = 22;
}  // namespace common

// Levels 0 and 1: the header's length (not counting its first two bytes),
// the checksum of the bytes after those two, ..., the name's length, the name.
namespace short_header {
constexpr std::size_t length = 0;
constexpr std::size_t checksum = 1;
constexpr std::size_t checksum_from = 2;
constexpr std::size_t name_length = 21;
constexpr std::size_t name = 22;
constexpr std::size_t level1_min_length = 25;
// A level 0 header without its CRC-16: its length counts the fields to the name's length, then the name.
constexpr std::size_t crc_less_length = 20;
constexpr std::size_t longest = checksum_from + 255;
}  // namespace short_header

// Level 2: the whole header's length at 0, extended headers from 24 with 16-bit sizes.
namespace level2 {
constexpr std::size_t min_size = 26;
constexpr std::size_t extensions = 24;
constexpr std::size_t extension_size_width = 2;
}  // namespace level2

// Level 3: the word size 4 at 0, the whole header's length at 24, extended headers from 28 with 32-bit sizes.
namespace level3 {
constexpr std::uint16_t word_size = 4;
constexpr std::size_t length = 24;
constexpr std::size_t min_size = 32;
constexpr std::size_t extensions = 28;
constexpr std::size_t extension_size_width = 4;
}  // namespace level3

constexpr const char* directory_method = "-lhd-";

}  // namespace lha::format
