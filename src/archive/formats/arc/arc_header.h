// The member headers of ARC, ARK and PAK archives, which follow one another
// with each member's data between them: their layout, their reading, and
// whether a header looks as an ARC writer writes one.
#pragma once

#include <cstdint>
#include <string>

#include "byte_source.h"

// A header: the marker 0x1A, the method, the name (13 bytes, NUL-terminated),
// the stored size, the MS-DOS date and time, the CRC-16 of the member's
// bytes and their size. Method 1's header lacks the last field; method 0 is
// the end of the archive and has only the first two. Numbers are little-endian.
namespace arc_layout {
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
constexpr std::size_t header_size = 29;
constexpr std::size_t old_header_size = 25;  // method 1
constexpr std::size_t end_size = 2;
}  // namespace arc_layout

// What a method number stands for.
namespace arc_method {
constexpr int end_of_archive = 0;
constexpr int old_stored = 1;
constexpr int stored = 2;
constexpr int last_file_method = 11;        // PAK's distilled
constexpr int first_information = 20;       // ARC 6's comments and such, up to 29
constexpr int last_information = 29;
constexpr int subdirectory = 30;            // a nested archive, its members not at the root
constexpr int end_of_subdirectory = 31;     // only inside a subdirectory's data
constexpr int spark_flag = 0x80;            // Acorn's Spark, another layout
}  // namespace arc_method

enum class header_outcome {
    member,          // a header with a name and sizes
    end_of_archive,  // 0x1A 0x00
    truncated,       // the file ends within the header
    not_a_header,    // no marker, or a method whose header ARC does not write
};

struct arc_header {
    int method = 0;
    std::string name;             // up to the first NUL of the name field
    bool name_terminated = false;  // a NUL within the field
    std::uint32_t stored_size = 0;
    std::uint32_t original_size = 0;
    std::uint16_t dos_date = 0;
    std::uint16_t dos_time = 0;
    std::uint16_t crc = 0;
    std::size_t size = 0;  // of the header itself

    bool is_file() const;  // neither information nor a subdirectory
};

struct header_read {
    header_outcome outcome = header_outcome::not_a_header;
    arc_header header;
};

header_read read_arc_header(const byte_source& archive, std::uint64_t offset);

// Whether a first header reads as ARC writes one: a method ARC or PAK uses,
// a plausible name ending within its field. Its data may run past the
// file's end: a cut archive is still one, to be said cut.
bool looks_like_first_header(const arc_header& header);

// Whether the bytes read at a later header's place open one: the marker, a
// method ARC or PAK uses, and (when read) a name ending within its field.
// 0x1A as the method is record padding (CP/M, XMODEM), not an entry.
bool opens_a_header(const header_read& read);
