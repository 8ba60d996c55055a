// Reading ARC's member headers (arc_format.h), and whether a header looks
// as an ARC writer writes one. Reads through byte_source only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "arc_format.h"
#include "byte_source.h"

namespace arc {

enum class header_outcome {
    member,          // a header with a name and sizes
    end_of_archive,  // 0x1A 0x00
    truncated,       // the file ends within the header
    not_a_header,    // no marker, or a method whose header ARC does not write
};

struct header {
    int method = 0;
    std::string name;             // up to the first NUL of the name field
    bool name_terminated = false;  // a NUL within the field
    std::uint32_t stored_size = 0;
    std::uint32_t original_size = 0;
    std::uint16_t crc = 0;
    std::size_t size = 0;  // of the header itself

    bool is_file() const;  // neither information nor a subdirectory
};

struct header_read {
    header_outcome outcome = header_outcome::not_a_header;
    header fields;
};

header_read read_header(const formats::byte_source& archive, std::uint64_t offset);

// Whether a first header reads as ARC writes one: a method ARC or PAK uses,
// a plausible name ending within its field. Its data may run past the
// file's end: a cut archive is still one, to be said cut.
bool looks_like_first_header(const header& fields);

// Whether the bytes read at a later header's place open one: the marker, a
// method ARC or PAK uses, and (when read) a name ending within its field.
// 0x1A as the method is record padding (CP/M, XMODEM), not an entry.
bool opens_a_header(const header_read& read);

}  // namespace arc
