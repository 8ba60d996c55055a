// What a description member is: the one place that knows the name
// FILE_ID.DIZ, the rule by which a member is taken for it, the working
// file's name, and the largest description taken, for ZIP archives and the
// readers of the other formats (formats/) alike.
#pragma once

#include <cstddef>
#include <string_view>

#include "ascii_case.h"

// The working file, always in the current directory.
constexpr const char* description_file_name = "FILE_ID.DIZ";

// The largest FILE_ID.DIZ member taken from an archive, whatever its sizes
// claim: an upload may hold a decompression bomb.
constexpr std::size_t max_description_size = 1024 * 1024;

// Whether a stored name names the description: FILE_ID.DIZ in any letter
// case, the whole name, at the archive's root.
inline bool is_description_name(std::string_view stored_name) {
    return equal_ignoring_ascii_case(stored_name, description_file_name);
}
