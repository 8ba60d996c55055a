// The archive operations in-process, for when no outside archiver is at hand:
// our own ZIP reader (zip_reader), member decoders (member_decoder) and
// writer (zip_writer), and the safe replacement of the archive
// (file_replacement), so that an archive is either as before or fully updated.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

#include "byte_vector.h"

#include "archive_operations.h"

// Which archives an extraction reads: ZIP ones (ZTAG), or every format the
// readers of formats/ know besides (the listers).
enum class description_formats { zip_only, any };

// The archive's description read in-process into `data`, with its date
// when `modified` is given; nothing is written.
operation_result builtin_read_description(archive_file& archive, description_formats formats, byte_vector& data,
                                          std::time_t* modified = nullptr);
operation_result builtin_set_comment(archive_file& archive, const archive_change& change);
operation_result builtin_add_description(archive_file& archive, const archive_change& change);

