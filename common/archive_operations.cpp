// Chooses between an archiver's command line and the built-in archiver.
#include "archive_operations.h"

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

const std::string quoted_description = shell_quote(description_file_name);

operation_result run_archiver(const std::string& line) {
    command_result run = run_command(line);
    operation_result result;
    result.interrupted = run.interrupted;
    result.ok = run.started && run.exit_status == 0;
    if (!run.started) result.reason = "cannot start /bin/sh";
    else if (!result.ok) result.reason = "archiver exit status " + std::to_string(run.exit_status);
    return result;
}

}  // namespace

operation_result extract_description(const archivers& tools, const std::string& archive_path, extraction mode) {
    if (!tools.pkunzip) return builtin_extract_description(archive_path, mode);
    std::string options = mode == extraction::overwrite ? " -o" : "";
    operation_result result = run_archiver(shell_quote(*tools.pkunzip) + options + " " + shell_quote(archive_path) +
                                           " " + quoted_description + " > /dev/null");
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
    return run_archiver(shell_quote(*tools.pkzip) + " -z " + shell_quote(archive_path) + " < " + quoted_description +
                        " > /dev/null");
}

operation_result add_description(const archivers& tools, const std::string& archive_path) {
    if (!tools.pkzip) return builtin_add_description(archive_path);
    return run_archiver(shell_quote(*tools.pkzip) + " -uz " + shell_quote(archive_path) + " " + quoted_description +
                        " < " + quoted_description + " > /dev/null");
}
