// The records of 7z archives, after 7-Zip's own description of the format
// (7zFormat.txt): the signature, the start header's fields, the property
// ids of the header's records, a coder's flags, and
// the attributes' bits. The one place where they are written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace seven_zip::format {

constexpr std::array<std::uint8_t, 6> signature{'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};

// The start header: signature (6), version (2), the CRC of the next 20 bytes
// (4), then the next header's offset from the start header's end (8), its
// size (8) and its CRC (4).
namespace start_header {
constexpr std::size_t size = 32;
constexpr std::size_t crc = 8;
constexpr std::size_t checked = 12;
constexpr std::size_t checked_size = 20;
constexpr std::size_t next_offset = 12;
constexpr std::size_t next_size = 20;
constexpr std::size_t next_crc = 28;
}  // namespace start_header

// The property ids of the header records.
namespace property {
constexpr std::uint8_t end = 0x00;
constexpr std::uint8_t header = 0x01;
constexpr std::uint8_t archive_properties = 0x02;
constexpr std::uint8_t additional_streams = 0x03;
constexpr std::uint8_t main_streams = 0x04;
constexpr std::uint8_t files_info = 0x05;
constexpr std::uint8_t pack_info = 0x06;
constexpr std::uint8_t unpack_info = 0x07;
constexpr std::uint8_t substreams_info = 0x08;
constexpr std::uint8_t size = 0x09;
constexpr std::uint8_t crc = 0x0A;
constexpr std::uint8_t folder = 0x0B;
constexpr std::uint8_t coders_unpack_size = 0x0C;
constexpr std::uint8_t unpack_stream_count = 0x0D;
constexpr std::uint8_t empty_stream = 0x0E;
constexpr std::uint8_t empty_file = 0x0F;
constexpr std::uint8_t name = 0x11;
constexpr std::uint8_t attributes = 0x15;
constexpr std::uint8_t encoded_header = 0x17;
}  // namespace property

// A coder's flags byte: the id's size, a coder of several streams, properties.
namespace coder_flags {
constexpr std::uint8_t id_size_mask = 0x0F;
constexpr std::uint8_t is_complex = 0x10;
constexpr std::uint8_t has_properties = 0x20;
constexpr std::uint8_t alternatives = 0x80;
}  // namespace coder_flags

// Attributes: Windows' directory bit, and a Unix mode in the high 16 bits
// (7-Zip sets 0x8000 with it; libarchive takes those bits whenever they are there).
namespace attribute {
constexpr std::uint32_t directory = 0x10;
constexpr unsigned unix_mode_shift = 16;
constexpr std::uint32_t unix_type_mask = 0170000;
constexpr std::uint32_t unix_directory = 0040000;
constexpr std::uint32_t unix_link = 0120000;
}  // namespace attribute

}  // namespace seven_zip::format
