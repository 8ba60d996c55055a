// The records of a CAB archive, after Microsoft's published description of
// the cabinet format: the cabinet header (CFHEADER), its folders (CFFOLDER),
// files (CFFILE) and data blocks (CFDATA). The one place where their
// layouts are written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace cab::format {

constexpr std::array<std::uint8_t, 8> signature{'M', 'S', 'C', 'F', 0, 0, 0, 0};

namespace cabinet_header {
constexpr std::size_t size = 36;
constexpr std::size_t files_offset = 16;
constexpr std::size_t folder_count = 26;
constexpr std::size_t file_count = 28;
constexpr std::size_t flags = 30;
constexpr std::uint16_t flag_previous_cabinet = 0x0001;
constexpr std::uint16_t flag_next_cabinet = 0x0002;
constexpr std::uint16_t flag_reserve_present = 0x0004;
constexpr std::size_t reserve_sizes_size = 4;  // cbCFHeader (2), cbCFFolder (1), cbCFData (1)
}  // namespace cabinet_header

namespace folder_entry {
constexpr std::size_t size = 8;
constexpr std::size_t data = 0;
constexpr std::size_t blocks = 4;
}  // namespace folder_entry

namespace file_entry {
constexpr std::size_t size = 16;
constexpr std::size_t file_size = 0;
constexpr std::size_t folder_offset = 4;
constexpr std::size_t folder = 8;
constexpr std::size_t date = 10;
constexpr std::size_t time = 12;
constexpr std::uint16_t first_continued_folder = 0xFFFD;  // data continued from or into another cabinet
constexpr std::size_t longest_name = 256;
}  // namespace file_entry

namespace data_block {
constexpr std::size_t header_size = 8;
constexpr std::size_t checksum = 0;
constexpr std::size_t packed = 4;
constexpr std::size_t unpacked = 6;
}  // namespace data_block

}  // namespace cab::format
