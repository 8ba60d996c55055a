// The archive operations in-process on libzip, for when no outside archiver
// is at hand. Every change is made on a copy in the archive's directory and
// renamed over the archive, so an archive is either as before or fully updated.
#pragma once

#include <string>

#include "archive_operations.h"

operation_result builtin_extract_description(const std::string& archive_path, extraction mode);
operation_result builtin_set_comment(const std::string& archive_path);
operation_result builtin_add_description(const std::string& archive_path);

// The largest FILE_ID.DIZ member taken from an archive, counted as it is
// read: an upload may hold a decompression bomb.
constexpr std::size_t max_description_member = 1024 * 1024;
