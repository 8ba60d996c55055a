// Chooses between an outside archiver, started with the arguments of its
// MS-DOS command line, and the built-in archiver.
#include "archive_operations.h"

#include <cstring>

#include "builtin_archiver.h"
#include "command_runner.h"
#include "file_services.h"

archivers find_archivers() {
    archivers tools;
    tools.pkzip = find_program_on_path("PKZIP");
    tools.pkunzip = find_program_on_path("PKUNZIP");
    return tools;
}

bool begins_with_zip_signature(const std::string& path) {
    const std::string start = read_file_start(path, 4);
    return start == std::string("PK\x03\x04", 4) || start == std::string("PK\x05\x06", 4) ||
           start == std::string("PK\x07\x08", 4);
}

namespace {

operation_result run_archiver(const std::string& program, std::vector<std::string> arguments, bool comment_input) {
    program_call call{program, std::move(arguments), comment_input ? description_file_name : "", true};
    command_result run = run_program(call);
    operation_result result;
    result.interrupted = run.interrupted;
    result.ok = run.started && run.exit_status == 0;
    if (!run.started) result.reason = "cannot start " + program + ": " + std::strerror(run.error_number);
    else if (!result.ok) result.reason = "archiver exit status " + std::to_string(run.exit_status);
    return result;
}

}  // namespace

operation_result extract_description(const archivers& tools, const std::string& archive_path, extraction mode) {
    if (!tools.pkunzip) return builtin_extract_description(archive_path, mode);
    std::vector<std::string> arguments = {archive_path, description_file_name};
    if (mode == extraction::overwrite) arguments.insert(arguments.begin(), "-o");
    operation_result result = run_archiver(*tools.pkunzip, arguments, false);
    if (file_exists(description_file_name, letter_case::exact)) {
        result.status = extraction_status::extracted;
    } else if (result.ok) {
        result.ok = false;
        result.reason = "no FILE_ID.DIZ extracted";
    }
    return result;
}

operation_result set_comment_from_description(const archivers& tools, const std::string& archive_path) {
    if (!tools.pkzip) return builtin_set_comment(archive_path);
    return run_archiver(*tools.pkzip, {"-z", archive_path}, true);
}

operation_result add_description(const archivers& tools, const std::string& archive_path) {
    if (!tools.pkzip) return builtin_add_description(archive_path);
    return run_archiver(*tools.pkzip, {"-uz", archive_path, description_file_name}, true);
}
