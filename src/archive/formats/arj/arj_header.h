// ARJ's headers: the basic header that opens the archive (the main header)
// and each member, its CRC-32, the extended headers after it, and where the
// main header is found. Reads through byte_source only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "arj_format.h"
#include "byte_source.h"

namespace arj {

// A self-extractor's main header is looked for in its first 500 000 bytes, as
// ARJ 3 looks for it.
constexpr std::uint64_t sfx_search_limit = 500000;

struct header {
    std::uint64_t offset = 0;  // of the header's id
    std::uint8_t flags = 0;
    std::uint8_t method = 0;
    std::uint8_t file_type = 0;
    std::uint32_t compressed_size = 0;
    std::uint32_t original_size = 0;
    std::uint32_t file_crc = 0;
    std::string name;
    std::uint64_t data_offset = 0;  // past the extended headers
};

enum class header_status {
    intact,
    end_of_archive,  // the header of size 0 that closes the archive
    truncated,       // the bytes end inside the header
    no_header,       // no header id: bytes that open no header (padding after the last member)
    not_a_header,    // an id, but a size or fields no header has
    bad_crc,         // the fields are read, but the CRC does not hold
};

struct header_read {
    header_status status = header_status::not_a_header;
    header fields;
};

// The header at `offset`, with the extended headers after it skipped.
header_read read_header(const formats::byte_source& archive, std::uint64_t offset);

// Where the archive's main header is: at offset 0, or past the stub of a
// self-extractor (a file that opens as an MS-DOS or Windows program, "MZ",
// or an ELF one, as ARJ for Linux makes them): the first header id within
// sfx_search_limit whose basic header has a sound size, its CRC and the main
// header's type. ARJ itself takes the first with its CRC; the type check
// keeps a stray id in the stub from being taken.
std::optional<std::uint64_t> find_main_header(const formats::byte_source& archive);

}  // namespace arj
