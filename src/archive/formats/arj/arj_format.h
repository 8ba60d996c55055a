// The records of the ARJ format, after ARJ's own technical notes: the ids,
// the fixed sizes and the offsets of the basic header's fields, and the
// values of its flags and types. The one place where they are written.
#pragma once

#include <cstddef>
#include <cstdint>

namespace arj::format {

constexpr std::uint8_t header_id_first = 0x60;
constexpr std::uint8_t header_id_second = 0xEA;
constexpr std::size_t max_basic_header_size = 2600;
constexpr std::size_t crc_size = 4;  // the CRC-32 after the basic header and after each extended one

// What opens every header: the id, then the basic header's size (0 closes the archive).
namespace header_prefix {
constexpr std::size_t size = 4;
constexpr std::size_t id = 0;
constexpr std::size_t basic_size = 2;
}  // namespace header_prefix

// The basic header, counted from its first byte (its first part's size).
namespace basic_header {
constexpr std::size_t first_header_size = 0;
constexpr std::size_t host_os = 3;
constexpr std::size_t flags = 4;
constexpr std::size_t method = 5;
constexpr std::size_t file_type = 6;
constexpr std::size_t timestamp = 8;
constexpr std::size_t compressed_size = 12;
constexpr std::size_t original_size = 16;
constexpr std::size_t file_crc = 20;
constexpr std::size_t min_first_header_size = 30;
}  // namespace basic_header

// An extended header after the basic one: its size (0 after the last), its bytes and a CRC.
namespace extended {
constexpr std::size_t size_field = 2;
}  // namespace extended

// The file types of a header; binary and text members hold a file's bytes.
constexpr std::uint8_t type_binary = 0;
constexpr std::uint8_t type_text = 1;
constexpr std::uint8_t type_main = 2;

// Member flags.
constexpr std::uint8_t flag_garbled = 0x01;
constexpr std::uint8_t flag_volume = 0x04;   // continued in the next volume
constexpr std::uint8_t flag_extfile = 0x08;  // continued from the previous volume

// Methods: 0 stored, 1 to 3 the LZH blocks, 4 "fastest".
constexpr std::uint8_t method_stored = 0;
constexpr std::uint8_t method_fastest = 4;

}  // namespace arj::format
