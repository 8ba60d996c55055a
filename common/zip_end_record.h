// The end-of-central-directory record of a ZIP archive: finding it (with the
// ZIP64 locator where there is one), rewriting the archive comment it carries,
// and reading a member's general-purpose flags from the central directory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct zip_end_record {
    std::uint64_t offset = 0;            // of the record's signature
    std::uint64_t directory_offset = 0;  // where the central directory starts, as the archive says
    std::uint64_t directory_size = 0;
    std::uint64_t entries = 0;
    std::uint16_t comment_length = 0;
    bool zip64 = false;
};

// Finds the last consistent end record in the open file `fd`.
std::optional<zip_end_record> find_zip_end_record(int fd);

// Replaces the comment of the archive open for writing in `fd`; false (errno
// set) on failure. Whatever followed the old comment is cut off.
bool write_zip_comment(int fd, const std::string& comment);

// The general-purpose flags of the `index`th central directory entry.
std::optional<std::uint16_t> read_member_flags(int fd, std::uint64_t index);
