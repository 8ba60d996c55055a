// A test-only writer of ZOO archives, from the format's published
// description: the 42-byte archive header, a type 2 directory entry before
// each member's data, chained by offsets, and the entry that closes the chain.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct zoo_member {
    std::string short_name;  // the MS-DOS name field, up to 12 characters
    std::string long_name;   // none when empty
    std::string directory;   // none when empty
    std::uint8_t method = 0; // 0 stored, 1 LZD, 2 -lh5-
    std::vector<std::uint8_t> packed;
    std::uint32_t original_size = 0;
    std::uint16_t crc = 0;   // CRC-16 of the original bytes
    std::uint16_t dos_date = 0;
    std::uint16_t dos_time = 0;
    bool deleted = false;
};

// A member of `bytes` under `name`, stored or packed with the test LZD encoder.
zoo_member stored_zoo_member(const std::string& name, const std::vector<std::uint8_t>& bytes);
zoo_member lzd_zoo_member(const std::string& name, const std::vector<std::uint8_t>& bytes);
// A member of `bytes` whose packed form another tool made (`method` 2: an -lh5- stream).
zoo_member packed_zoo_member(const std::string& name, const std::vector<std::uint8_t>& bytes, std::uint8_t method,
                             const std::vector<std::uint8_t>& packed);

std::vector<std::uint8_t> write_zoo_archive(const std::vector<zoo_member>& members);

// Where write_zoo_archive puts the first directory entry, and the fixed part's size.
constexpr std::size_t zoo_writer_first_entry = 42;
constexpr std::size_t zoo_writer_fixed_entry_size = 56;
