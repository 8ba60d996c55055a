// The archive operations in-process, for when no outside archiver is at hand:
// our own ZIP reader (zip_reader), member decoders (member_decoder) and
// writer (zip_writer), and the safe replacement of the archive
// (file_replacement), so that an archive is either as before or fully updated.
#pragma once

#include <cstddef>
#include <string>

#include "archive_operations.h"

operation_result builtin_extract_description(const std::string& archive_path, extraction mode);
operation_result builtin_set_comment(const std::string& archive_path, const archive_change& change);
operation_result builtin_add_description(const std::string& archive_path, const archive_change& change);

