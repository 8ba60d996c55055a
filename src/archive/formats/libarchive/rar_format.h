// The records of RAR archives, after RARLAB's published descriptions of the
// formats: RAR 1.5-4.x (7-byte block headers with a 16-bit CRC) and RAR 5
// (headers sized by variable-length numbers, with a CRC-32). The one place
// where their layouts are written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace rar::format {

namespace rar4 {

constexpr std::array<std::uint8_t, 7> signature{'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};

// Every block's header: CRC (2), type (1), flags (2), size (2).
namespace block {
constexpr std::size_t size = 7;
constexpr std::size_t crc = 0;
constexpr std::size_t type = 2;
constexpr std::size_t flags = 3;
constexpr std::size_t header_size = 5;
constexpr std::size_t crc_from = 2;  // the header CRC covers the header from its type on
constexpr std::size_t add_size = 7;  // with the long flag: a 32-bit data size
constexpr std::uint16_t flag_long = 0x8000;
constexpr std::uint8_t marker_type = 0x72;
constexpr std::uint8_t main_type = 0x73;
constexpr std::uint8_t file_type = 0x74;
constexpr std::uint8_t service_type = 0x7A;
constexpr std::uint8_t end_type = 0x7B;
}  // namespace block

namespace main_header {
constexpr std::size_t size = 13;
constexpr std::uint16_t flag_comment = 0x0002;  // an old comment block follows the 13 bytes
constexpr std::uint16_t flag_encrypted_headers = 0x0080;
}  // namespace main_header

namespace file_header {
constexpr std::size_t pack_size = 7;
constexpr std::size_t unpacked_size = 11;
constexpr std::size_t host_os = 15;
constexpr std::size_t file_crc = 16;
constexpr std::size_t time = 20;
constexpr std::size_t unpack_version = 24;
constexpr std::size_t method = 25;
constexpr std::size_t name_size = 26;
constexpr std::size_t attributes = 28;
constexpr std::size_t high_pack_size = 32;
constexpr std::size_t high_unpacked_size = 36;
constexpr std::size_t name = 32;
constexpr std::size_t large_name = 40;  // past the high halves of both sizes
constexpr std::uint16_t flag_encrypted = 0x0004;
constexpr std::uint16_t flag_solid = 0x0010;
constexpr std::uint16_t dictionary_mask = 0x00E0;
constexpr std::uint16_t dictionary_directory = 0x00E0;
constexpr std::uint16_t flag_large = 0x0100;
constexpr std::uint16_t flag_unicode = 0x0200;
constexpr std::uint8_t method_store = 0x30;
constexpr std::uint8_t last_dos_host = 2;  // MS-DOS, OS/2, Windows keep MS-DOS attributes
constexpr std::uint32_t attribute_directory = 0x10;
}  // namespace file_header

}  // namespace rar4

namespace rar5 {

constexpr std::array<std::uint8_t, 8> signature{'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};

// Every header: its CRC-32 (4), then its size and its fields as variable-length numbers.
namespace header {
constexpr std::size_t crc_size = 4;
constexpr std::size_t max_number_size = 10;
constexpr std::uint64_t max_size = 2 * 1024 * 1024;
constexpr std::uint64_t main_type = 1;
constexpr std::uint64_t file_type = 2;
constexpr std::uint64_t encryption_type = 4;
constexpr std::uint64_t end_type = 5;
constexpr std::uint64_t flag_extra = 0x0001;
constexpr std::uint64_t flag_data = 0x0002;
}  // namespace header

namespace file_header {
constexpr std::uint64_t flag_directory = 0x0001;
constexpr std::uint64_t flag_time = 0x0002;
constexpr std::uint64_t flag_crc = 0x0004;
constexpr std::uint64_t compression_version_mask = 0x003F;
constexpr std::uint64_t compression_solid = 0x0040;
constexpr unsigned compression_method_shift = 7;
constexpr std::uint64_t compression_method_mask = 0x7;
constexpr std::uint64_t extra_encryption = 0x01;
}  // namespace file_header

}  // namespace rar5

}  // namespace rar::format
