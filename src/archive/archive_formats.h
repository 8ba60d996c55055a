// Which format an archive is, told from its bytes and never from its name,
// and the description member of the formats other than ZIP, read in-process
// by the readers of formats/. ZIP archives, and files of no known format,
// go the ZIP way as before.
#pragma once

#include <optional>

#include "byte_source.h"
#include "description_lookup.h"
#include "file_io.h"

enum class archive_format { zip_or_unknown, arj, lha, rar, seven_zip, cab, zoo, arc };

// The format's name in messages ("ARJ", "LHA", ...).
const char* format_name(archive_format format);

// The format of the open file `file` (`bytes` its reads): a ZIP signature at
// the start, or a ZIP end record, goes before any other format's stub search,
// so that a ZIP self-extractor stays a ZIP archive.
archive_format format_of(const input_file& file, const byte_source& bytes);

// The description member of an archive of one of the other formats.
description_lookup read_other_format_description(archive_format format, const byte_source& bytes);

struct operation_result;
// The description of the open archive `file` when it is of one of the other
// formats, as an extraction's outcome (format_extraction.cpp), its text in
// `data`; nothing for a ZIP archive or a file of no known format.
std::optional<operation_result> other_format_description(const input_file& file, byte_vector& data);
