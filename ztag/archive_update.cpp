// The archive update of ZTAG.
#include "archive_update.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "command_runner.h"
#include "console.h"
#include "description_builder.h"
#include "dos_path.h"
#include "file_services.h"
#include "ascii_text.h"
#include "ztag_values.h"

namespace {

// The archive's name for a found name: its extension made ".ZIP". A found
// name whose extension already reads ZIP in any case is kept as it is, since
// it names the same archive.
std::string archive_name_for(const std::string& found_name) {
    std::string::size_type dot = found_name.rfind('.');
    if (dot != std::string::npos && equal_ignoring_ascii_case(found_name.substr(dot + 1), "ZIP")) return found_name;
    return found_name.substr(0, dot) + ".ZIP";
}

void run_archive_hook(const std::string& hook_path) {
    if (run_hook(hook_path, archive_path).interrupted) end_of_run(exit_interrupted);
}

// The file a fatal error names: the list, or the working file.
std::string fatal_error_path(int code) {
    if (code == 2) return platform_full_path(description_file_name).value_or(description_file_name);
    return file_list_path;
}

void report_not_updated(const std::string& reason) {
    console_print(stdout, "Erreur: archive non mise \x85 jour (%s)\n", {reason});
    update_failed = true;
}

}  // namespace

void process_archive(std::string found_name) {
    split_path_result parts = split_path(archive_path);
    const std::string found_base = found_name.substr(0, found_name.find('.'));
    std::string archive_name = archive_name_for(found_name);
    archive_path = join_path(parts.drive, parts.directory, archive_name, "", path_separator);
    if (archive_name != found_name) archive_path = resolve_for_creation(archive_path);

    // A working file that cannot be removed would be taken for this archive's description.
    if (!delete_file(description_file_name) && errno != ENOENT) fatal_error(2);
    operation_result extracted = extract_description(archive_tools, archive_path, extraction::keep_existing);
    if (extracted.interrupted) end_of_run(exit_interrupted);
    if (extracted.status == extraction_status::working_file_error) {
        errno = extracted.error_number;
        fatal_error(2);
    }

    // One that cannot be read is there all the same: it is never taken for none.
    const bool unreadable = extracted.status == extraction_status::unreadable;
    description_found = unreadable || extracted.status == extraction_status::extracted ? 1 : 0;
    if (unreadable && force_update == 0) {
        console_print(stdout, "\n%s:\n", {archive_path});
        report_not_updated(extracted.reason);
        return;
    }
    if (description_found == 1 && force_update == 0) {
        update_archive();
        return;
    }
    // Compared with the list's names as a list spells them; a name whose '?'
    // stands for characters the list cannot hold would match other names.
    if (!list_spells_name(found_base)) {
        console_print(stdout, "\n%s:\nNom que la page de code 437 ne peut \x82" "crire: non cherch\x82 dans la filelist\n",
                      {archive_path});
        return;
    }
    find_list_entry(name_for_list(found_base));
}

void update_archive() {
    std::optional<timespec> archive_time = read_file_time(archive_path, letter_case::exact);
    console_print(stdout, "\n%s:\n", {archive_path});
    const bool comment_only = description_found == 1 && force_update == 0;
    if (comment_only) {
        console_print(stdout, "FILE_ID.DIZ trouv\x82\n");
    } else {
        console_print(stdout, description_found == 1 ? "FILE_ID.DIZ remplac\x82\n" : "FILE_ID.DIZ ajout\x82\n");
        if (archive_time) set_file_time(description_file_name, *archive_time);
    }
    if (pre_hook_enabled) run_archive_hook(pre_hook_path);
    operation_result result = comment_only ? set_comment_from_description(archive_tools, archive_path)
                                           : add_description(archive_tools, archive_path);
    if (result.interrupted) end_of_run(exit_interrupted);
    if (result.ok) {
        console_print(stdout, "ZIP Comment ajout\x82\n");
    } else {
        report_not_updated(result.reason);
    }
    if (post_hook_enabled) run_archive_hook(post_hook_path);
}

void fatal_error(int code) {
    const int error_number = errno;
    const char* message = code == 1 ? "Can't open input file" : code == 2 ? "Can't open output file"
                                                                          : "Error processing file";
    console_print(stderr, "%s: %s: %s\n", {message, fatal_error_path(code), std::strerror(error_number)});
    if (code >= 2) list_stream.reset();
    if (code == 3 && description_stream) {
        description_stream->close();
        description_stream.reset();
    }
    std::exit(code);
}

void end_of_run(int status) {
    list_stream.reset();
    description_stream.reset();
    delete_file(description_file_name);
    std::exit(status);
}
