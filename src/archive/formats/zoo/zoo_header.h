// Reading ZOO's records (zoo_format.h): where the first directory entry is,
// and an entry. Reads through byte_source only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "byte_source.h"
#include "zoo_format.h"

namespace zoo {

struct entry {
    std::uint64_t offset = 0;
    std::uint8_t method = 0;
    std::uint32_t next = 0;
    std::uint32_t data_offset = 0;
    std::uint16_t crc = 0;
    std::uint32_t original_size = 0;
    std::uint32_t packed_size = 0;
    bool deleted = false;
    // The stored name: the long name when there is one, else the MS-DOS one,
    // after the directory and a '/' when the entry names a directory other
    // than the root ("" or ".").
    std::string name;
};

enum class entry_status {
    intact,
    end_of_chain,  // the entry that closes the chain (its next is 0)
    truncated,     // the bytes end inside the entry
    bad_entry,     // no tag, or names that do not fit the entry
};

struct entry_read {
    entry_status status = entry_status::bad_entry;
    entry fields;
};

// Where the first directory entry is, when the bytes open with a ZOO archive header.
std::optional<std::uint64_t> first_entry_offset(const formats::byte_source& archive);

entry_read read_entry(const formats::byte_source& archive, std::uint64_t offset);

}  // namespace zoo
