// Which format an archive is, told from its bytes and never from its name,
// and the description member of the formats other than ZIP, read in-process
// by the readers of formats/, one table of them in the order they are
// asked. ZIP archives, and files of no known format, go the ZIP way as before.
#pragma once

#include <optional>

#include "byte_source.h"
#include "file_io.h"
#include "format_reader.h"

// The reader of the open file `file` (`bytes` its reads); nothing for a ZIP
// archive or a file of no known format. A ZIP signature at the start, or a
// ZIP end record, goes before any other format's stub search, so that a ZIP
// self-extractor stays a ZIP archive.
const formats::format_reader* format_of(const input_file& file, const formats::byte_source& bytes);

struct operation_result;
// The description of the open archive `file` when it is of one of the other
// formats, as an extraction's outcome (format_extraction.cpp), its text in
// `data`; nothing for a ZIP archive or a file of no known format.
std::optional<operation_result> other_format_description(const input_file& file, byte_vector& data);
