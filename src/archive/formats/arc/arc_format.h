// The records of ARC, ARK and PAK archives, whose member headers follow one
// another with each member's data between them: the header's layout and
// what its method numbers stand for. The one place where they are written.
#pragma once

#include <cstddef>
#include <cstdint>

namespace arc::format {

// A header: the marker 0x1A, the method, the name (13 bytes, NUL-terminated),
// the stored size, the MS-DOS date and time, the CRC-16 of the member's
// bytes and their size. Method 1's header lacks the last field; method 0 is
// the end of the archive and has only the first two. Numbers are little-endian.
namespace header {
constexpr std::uint8_t marker_byte = 0x1A;
constexpr std::size_t marker = 0;
constexpr std::size_t method = 1;
constexpr std::size_t name = 2;
constexpr std::size_t name_size = 13;
constexpr std::size_t stored_size = 15;
constexpr std::size_t date = 19;
constexpr std::size_t time = 21;
constexpr std::size_t crc = 23;
constexpr std::size_t original_size = 25;
constexpr std::size_t size = 29;
constexpr std::size_t old_size = 25;  // method 1
constexpr std::size_t end_size = 2;
}  // namespace header

// What a method number stands for.
namespace method {
constexpr int end_of_archive = 0;
constexpr int old_stored = 1;
constexpr int stored = 2;
constexpr int last_decoded = 9;             // squashed: 1 to 9 are decoded here
constexpr int last_file_method = 11;        // PAK's distilled
constexpr int first_information = 20;       // ARC 6's comments and such, up to 29
constexpr int last_information = 29;
constexpr int subdirectory = 30;            // a nested archive, its members not at the root
constexpr int end_of_subdirectory = 31;     // only inside a subdirectory's data
constexpr int spark_flag = 0x80;            // Acorn's Spark, another layout
}  // namespace method

}  // namespace arc::format
