// FILE_ID.DIZ taken from an archive of any format for the listers: the
// formats other than ZIP through their readers in formats/, ZIP archives and
// unknown files the ZIP way.
#include <optional>

#include "archive_formats.h"
#include "archive_operations.h"
#include "file_replacement.h"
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

// The working file lives only while the lister reads it: its date is of no use.
operation_result take_description(archive_format format, const description_lookup& found, extraction mode) {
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
    if (mode == extraction::probe) return with_status(extraction_status::extracted, format, std::nullopt);
    if (step_failure failed = place_new_file(description_file_name, found.text.data(), found.text.size(),
                                             std::nullopt, mode == extraction::overwrite)) {
        return with_status(extraction_status::working_file_error, format, *failed);
    }
    return with_status(extraction_status::extracted, format, std::nullopt);
}

}  // namespace

operation_result extract_description_of_any_format(const archivers& tools, const std::string& archive_path,
                                                   extraction mode) {
    {
        interrupt_deferral hold;
        input_file archive;
        if (!archive.open(archive_path)) {
            const file_source bytes(archive);
            const archive_format format = format_of(archive, bytes);
            if (format != archive_format::zip_or_unknown) {
                return take_description(format, read_other_format_description(format, bytes), mode);
            }
        }
    }
    return extract_description(tools, archive_path, mode);
}
