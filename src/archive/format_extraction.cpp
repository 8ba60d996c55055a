// FILE_ID.DIZ taken from an archive of any format for the listers: the
// formats other than ZIP through their readers in formats/, ZIP archives and
// unknown files the ZIP way.
#include <ctime>
#include <optional>
#include <string>

#include "archive_formats.h"
#include "archive_operations.h"
#include "archive_texts.h"
#include "builtin_archiver.h"
#include "file_source.h"
#include "interrupts.h"
#include "working_file.h"

namespace {

operation_result with_status(extraction_status status, const formats::format_reader& reader, std::optional<failure> problem) {
    operation_result result;
    result.ok = status == extraction_status::extracted;
    result.status = status;
    result.format = reader.name;
    result.problem = std::move(problem);
    return result;
}

}  // namespace

std::optional<operation_result> other_format_description(const input_file& file, byte_vector& data) {
    const file_source bytes(file);
    const formats::format_reader* reader = format_of(file, bytes);
    if (reader == nullptr) return std::nullopt;
    formats::description_lookup found = reader->read_description(bytes);
    switch (found.status) {
    case formats::lookup_status::absent:
        return with_status(extraction_status::absent, *reader, failure(no_description_text));
    case formats::lookup_status::unreadable:
        return with_status(extraction_status::unreadable, *reader, failure(own_words(found.reason)));
    case formats::lookup_status::archive_damaged:
        return with_status(extraction_status::damaged_archive, *reader, failure(own_words(found.reason)));
    case formats::lookup_status::found:
        break;
    }
    data = std::move(found.text);
    return with_status(extraction_status::extracted, *reader, std::nullopt);
}

operation_result read_description_of_any_format(const archivers& tools, archive_file& archive, byte_vector& text) {
    if (!tools.pkunzip) return builtin_read_description(archive, description_formats::any, text);
    // PKUNZIP reads ZIP archives only: the others are read here before it is started.
    if (archive.is_open()) {
        interrupt_deferral hold;
        if (std::optional<operation_result> other = other_format_description(archive.file(), text)) {
            if (other->ok) other->status = extraction_status::extracted;
            return *other;
        }
    }
    operation_result extracted = extract_description(tools, archive, extraction::to_working_file_listed);
    if (extracted.status != extraction_status::extracted) return extracted;
    std::string data;
    bool whole = false;
    std::time_t modified = 0;
    step_failure unread = read_working_file(data, max_description_size, whole, modified);
    remove_working_file();
    if (unread) return refused(*unread, extraction_status::working_file_error);
    if (!whole) return refused(failure(own_words(formats::member_too_large_text)), extraction_status::unreadable);
    text.assign(data.begin(), data.end());
    return extracted;
}
