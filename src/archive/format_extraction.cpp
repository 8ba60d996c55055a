// FILE_ID.DIZ taken from an archive of any format for the listers: the
// formats other than ZIP through their readers in formats/, ZIP archives and
// unknown files the ZIP way.
#include <optional>

#include "archive_formats.h"
#include "archive_operations.h"
#include "builtin_archiver.h"
#include "file_source.h"
#include "interrupts.h"

namespace {

operation_result with_status(extraction_status status, archive_format format, std::optional<failure> problem) {
    operation_result result;
    result.ok = status == extraction_status::extracted;
    result.status = status;
    result.format = format_name(format);
    result.problem = std::move(problem);
    return result;
}

}  // namespace

std::optional<operation_result> other_format_description(const input_file& file, byte_vector& data) {
    const file_source bytes(file);
    const archive_format format = format_of(file, bytes);
    if (format == archive_format::zip_or_unknown) return std::nullopt;
    description_lookup found = read_other_format_description(format, bytes);
    switch (found.status) {
    case lookup_status::absent:
        return with_status(extraction_status::absent, format, failure("no FILE_ID.DIZ in the archive"));
    case lookup_status::unreadable:
        return with_status(extraction_status::unreadable, format, failure(found.reason));
    case lookup_status::archive_damaged:
        return with_status(extraction_status::damaged_archive, format, failure(found.reason));
    case lookup_status::found:
        break;
    }
    data = std::move(found.text);
    return with_status(extraction_status::extracted, format, std::nullopt);
}

operation_result extract_description_of_any_format(const archivers& tools, const std::string& archive_path,
                                                   extraction mode) {
    if (!tools.pkunzip) return builtin_extract_description(archive_path, mode, description_formats::any);
    // PKUNZIP reads ZIP archives only: the others are read here before it is started.
    {
        interrupt_deferral hold;
        input_file archive;
        byte_vector data;
        if (!archive.open(archive_path)) {
            if (std::optional<operation_result> other = other_format_description(archive, data)) {
                if (!other->ok) return *other;
                operation_result written = write_working_file(data, archive.modification_time(), mode);
                written.format = other->format;
                return written;
            }
        }
    }
    return extract_description(tools, archive_path, mode);
}
