// An archive that cannot be opened for reading.
#include "archive_opening.h"

#include <cstdio>

#include "console.h"
#include "platform_texts.h"

operation_result cannot_open(file_error error) {
    return refused(failure(cannot_open_archive_text, error), extraction_status::cannot_open);
}

void say_cannot_open(const std::string& archive_path, const operation_result& extracted) {
    const file_error error = extracted.problem ? extracted.problem->error : file_error{};
    console_print(stderr, "%s : archive illisible (%s)\n", {archive_path, error_text(error)});
}
