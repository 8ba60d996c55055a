// Chooses between an outside archiver, started with the arguments of its
// MS-DOS command line, and the built-in archiver.
#include "archive_operations.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "archive_opening.h"
#include "builtin_archiver.h"
#include "command_runner.h"
#include "console.h"
#include "replacement_recovery.h"
#include "path_lookup.h"
#include "file_facts.h"

namespace {

constexpr int most_kept_copies = 999;

// FILE_ID.BAK, then FILE_ID.001 to FILE_ID.999.
std::string kept_name(int number) {
    if (number == 0) return "FILE_ID.BAK";
    char name[16];
    std::snprintf(name, sizeof name, "FILE_ID.%03d", number);
    return name;
}

}  // namespace

namespace {

void say_recovery(const replacement_recovery& found) {
    switch (found.what) {
    case replacement_recovery::kind::finished:
        console_print(stderr, "%s : mise \x85 jour interrompue termin\x82" "e\n", {found.path});
        break;
    case replacement_recovery::kind::cannot_finish:
        console_print(stderr, "%s : mise \x85 jour interrompue non termin\x82" "e (%s)\n", {found.path, found.reason});
        break;
    case replacement_recovery::kind::dropped:
        console_print(stderr, "%s : mise \x85 jour interrompue abandonn\x82" "e (%s)\n", {found.path, found.reason});
        break;
    case replacement_recovery::kind::temporary_removed:
        console_print(stderr, "%s : fichier temporaire abandonn\x82 supprim\x82\n", {found.path});
        break;
    case replacement_recovery::kind::not_ours:
        console_print(stderr, "%s : pas un fichier temporaire de ce programme: laiss\x82 (%s)\n",
                      {found.path, found.reason});
        break;
    case replacement_recovery::kind::waiting:
        say_waiting_for_file(found.path);
        break;
    }
}

}  // namespace

void recover_interrupted_changes(const std::string& directory) { recover_replacements(directory, say_recovery); }

void recover_interrupted_changes_beside(const std::string& archive_path) {
    recover_replacements_beside(archive_path, say_recovery);
}

void say_waiting_for_file(const std::string& path) {
    console_print(stderr, "Attente: un autre programme travaille sur %s\n", {path});
}

bool keep_users_working_file() {
    const std::optional<std::uint8_t> attributes = file_attributes(description_file_name);
    // A directory of that name is no file to keep; the run reports it when it needs the working file.
    if (!attributes || (*attributes & attribute_directory) != 0) return true;
    file_error error;
    for (int number = 0; number <= most_kept_copies; ++number) {
        const std::string name = kept_name(number);
        error = rename_without_replacing(description_file_name, name);
        if (!error) {
            console_print(stderr, "FILE_ID.DIZ trouv\x82 dans le r\x82pertoire courant: gard\x82 sous %s\n",
                          {platform_full_path(name).value_or(name)});
            return true;
        }
        if (error.code != EEXIST) break;
    }
    console_print(stderr, "FILE_ID.DIZ trouv\x82 dans le r\x82pertoire courant ne peut \x88tre gard\x82: %s: %s\n",
                  {platform_full_path(description_file_name).value_or(description_file_name), error_text(error)});
    return false;
}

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
    if (!run.started) result.problem = failure("cannot start " + program, file_error{run.error_number});
    else if (!result.ok) result.problem = failure("archiver exit status " + std::to_string(run.exit_status));
    return result;
}

}  // namespace

operation_result extract_description(const archivers& tools, const std::string& archive_path, extraction mode) {
    if (!tools.pkunzip) return builtin_extract_description(archive_path, mode);
    if (std::optional<operation_result> refused = refusal_to_open(archive_path)) return *refused;
    std::vector<std::string> arguments = {archive_path, description_file_name};
    if (mode == extraction::overwrite) arguments.insert(arguments.begin(), "-o");
    operation_result result = run_archiver(*tools.pkunzip, arguments, false);
    if (file_exists(description_file_name, letter_case::exact)) {
        result.status = extraction_status::extracted;
    } else if (result.ok) {
        result.ok = false;
        result.problem = failure("no FILE_ID.DIZ extracted");
    }
    return result;
}

namespace {

// An outside archiver dates the archive it changed: the date asked for is given back afterwards.
operation_result keeping_date(operation_result result, const std::string& archive_path,
                              const archive_change& change) {
    if (result.ok && change.modified && !set_file_time(archive_path, *change.modified)) {
        result.ok = false;
        result.problem = failure("cannot keep the archive's date", file_error{errno});
    }
    return result;
}

}  // namespace

operation_result set_comment_from_description(const archivers& tools, const std::string& archive_path,
                                              const archive_change& change) {
    if (!tools.pkzip) return builtin_set_comment(archive_path, change);
    if (change.lock) change.lock->yield_for_replacement();
    return keeping_date(run_archiver(*tools.pkzip, {"-z", archive_path}, true), archive_path, change);
}

operation_result add_description(const archivers& tools, const std::string& archive_path,
                                 const archive_change& change) {
    if (!tools.pkzip) return builtin_add_description(archive_path, change);
    if (change.lock) change.lock->yield_for_replacement();
    return keeping_date(run_archiver(*tools.pkzip, {"-uz", archive_path, description_file_name}, true), archive_path,
                        change);
}
