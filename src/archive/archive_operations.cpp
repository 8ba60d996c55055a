// Chooses between an outside archiver, started with the arguments of its
// MS-DOS command line, and the built-in archiver.
#include "archive_operations.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "archive_opening.h"
#include "archive_texts.h"
#include "builtin_archiver.h"
#include "command_runner.h"
#include "console.h"
#include "replacement_recovery.h"
#include "path_lookup.h"
#include "file_facts.h"
#include "working_file.h"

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

archivers find_archivers() {
    archivers tools;
    tools.pkzip = find_program_on_path("PKZIP");
    tools.pkunzip = find_program_on_path("PKUNZIP");
    return tools;
}

operation_result refused(failure why, extraction_status status) {
    operation_result result;
    result.problem = std::move(why);
    result.status = status;
    return result;
}

namespace {

// Starts the archiver, with the working file as its standard input when `comment_input`.
operation_result run_archiver(const std::string& program, std::vector<std::string> arguments, bool comment_input) {
    program_call call{program, std::move(arguments), -1, true};
    if (comment_input) {
        step_failure why;
        call.input_handle = working_file_for_program(why);
        if (why) return refused(*why);
    } else {
        yield_working_file();
    }
    command_result run = run_program(call);
    operation_result result;
    result.interrupted = run.interrupted;
    result.ok = run.started && run.exit_status == 0;
    if (!run.started) result.problem = failure(cannot_start_text + as_value(program), run.error);
    else if (!result.ok) result.problem = failure(archiver_exit_status_text + own_words(std::to_string(run.exit_status)));
    return result;
}

operation_result extract_by_program(const std::string& pkunzip, const std::string& archive_path,
                                    std::vector<std::string> options) {
    // PKUNZIP is never asked to write over a file that stands there, whoever's it is.
    if (const file_error taken = working_file_name_taken()) {
        return refused(failure(cannot_write_working_file_text, taken), extraction_status::working_file_error);
    }
    options.push_back(archive_path);
    options.push_back(description_file_name);
    operation_result result = run_archiver(pkunzip, options, false);
    if (!working_file_name_taken()) {
        if (result.ok) {
            result.ok = false;
            result.problem = failure(nothing_extracted_text);
        }
        return result;
    }
    if (step_failure not_taken = take_working_file_made_by_program()) {
        return refused(*not_taken, extraction_status::working_file_error);
    }
    result.status = extraction_status::extracted;
    return result;
}

}  // namespace

operation_result extract_description(const archivers& tools, archive_file& archive, extraction mode) {
    if (!tools.pkunzip) {
        byte_vector data;
        std::time_t modified = 0;
        operation_result found = builtin_read_description(archive, description_formats::zip_only, data, &modified);
        if (!found.ok || mode == extraction::probe) return found;
        if (step_failure failed_write = write_working_file(data.data(), data.size(), modified)) {
            return refused(*failed_write, extraction_status::working_file_error);
        }
        return found;
    }
    if (!archive.is_open()) return cannot_open(archive.open_error());
    std::vector<std::string> options;
    if (mode == extraction::to_working_file_listed) options.push_back("-o");
    operation_result result = extract_by_program(*tools.pkunzip, archive.path(), options);
    // A probe wants no working file: the one PKUNZIP made goes.
    if (mode == extraction::probe && result.status == extraction_status::extracted) remove_working_file();
    return result;
}

namespace {

// An outside archiver dates the archive it changed: the date asked for is given back afterwards.
operation_result keeping_date(operation_result result, const std::string& archive_path,
                              const archive_change& change) {
    if (result.ok && change.modified && !set_file_time(archive_path, *change.modified)) {
        result.ok = false;
        result.problem = failure(cannot_keep_date_text, file_error{errno});
    }
    return result;
}

}  // namespace

operation_result set_comment_from_description(const archivers& tools, archive_file& archive,
                                              const archive_change& change) {
    if (!tools.pkzip) return builtin_set_comment(archive, change);
    archive.lock().yield_for_replacement();
    return keeping_date(run_archiver(*tools.pkzip, {"-z", archive.path()}, true), archive.path(), change);
}

operation_result add_description(const archivers& tools, archive_file& archive, const archive_change& change) {
    if (!tools.pkzip) return builtin_add_description(archive, change);
    archive.lock().yield_for_replacement();
    return keeping_date(run_archiver(*tools.pkzip, {"-uz", archive.path(), description_file_name}, true),
                        archive.path(), change);
}
