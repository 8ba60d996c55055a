// A test-only writer of RAR archives whose members are stored (kept without
// compression), in the RAR 1.5-4.x and the RAR 5 forms, written from
// RARLAB's published descriptions of the block headers. No maker in Debian
// writes RAR; 7z and unar read what this writes. Fields can be set wrong on
// purpose for the hostile cases.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct rar_test_member {
    std::string name;  // '\' between directories for RAR 4, '/' for RAR 5
    std::vector<std::uint8_t> data;
    bool directory = false;
    std::uint32_t dos_stamp = 0x188A6000;  // RAR 4: MS-DOS date << 16 | time (here 1992-04-10 12:00:00)
    std::uint32_t unix_time = 702907200;   // RAR 5: the same instant in UTC
    // Deliberate faults and flags:
    std::optional<std::uint64_t> stated_size;  // the unpacked size claimed; the data's own size when unset
    std::optional<std::uint64_t> packed_size;  // the data size in the header; the data's own when unset
    bool wrong_crc = false;
    bool encrypted = false;        // the encryption flag (RAR 4) or record (RAR 5); the data stays plain
    bool solid = false;            // continues a solid stream
    std::uint8_t method = 0;       // 0 stored; 1-5 compression levels (the data is then not valid)
    std::optional<std::uint8_t> unpack_version;  // RAR 4: version needed to unpack (20 when unset); RAR 5: algorithm (0)
    bool unicode_name = false;     // RAR 4: the Unicode flag, with the name then a zero and an encoded copy
};

struct rar_test_archive {
    bool rar5 = false;
    bool solid = false;              // the main header's solid flag
    bool encrypted_headers = false;  // the headers past the main one (RAR 5: past the encryption header) are encrypted
    bool old_comment = false;        // RAR 4: an archive comment inside the main header, as RAR 1.5-2.x wrote it
    std::vector<rar_test_member> members;
    bool end_block = true;
};

std::vector<std::uint8_t> write_rar(const rar_test_archive& archive);
