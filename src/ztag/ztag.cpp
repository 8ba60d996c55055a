// ZTAG: puts FILE_ID.DIZ and the ZIP comment into ZIP archives, from each
// archive's own FILE_ID.DIZ or from its entry in a PCBoard file list.
// Start-up, hook discovery, the archive loop and the end of the run.
#include <cstdio>
#include <optional>
#include <string>

#include "archive_operations.h"
#include "archive_update.h"
#include "command_line.h"
#include "command_runner.h"
#include "console.h"
#include "directory_search.h"
#include "dos_path.h"
#include "file_replacement.h"
#include "path_lookup.h"
#include "file_facts.h"
#include "file_list.h"
#include "process_environment.h"
#include "platform_texts.h"
#include "program_entry.h"
#include "run_start.h"
#include "ztag_run.h"

namespace {

void show_usage() {
    console_print(stdout, "\nZTAG 1.4 - FILE_ID.DIZ pour PCBoard (%s)\n\n", {banner_platform});
    console_print(stdout, "Ins\x8Are FILE_ID.DIZ et ZIP Comment dans fichier(s) ZIP\n");
    console_print(stdout, "\x85 partir de descriptions d'une filelist PCBoard\n\n");
    console_print(stdout, "Usage :   ZTAG [filespec] [filelist] [/F] [/D]\n\n");
    console_print(stdout, "filespec  fichier(s) ZIP \x85 traiter, par d\x82" "faut: *.ZIP\n");
    console_print(stdout, "filelist  fichier avec descriptions au format PCBoard\n");
    console_print(stdout, "          par d\x82" "faut: FILELIST.TXT\n");
    console_print(stdout, "/F        pour forcer la mise \x85 jour du FILE_ID.DIZ\n");
    console_print(stdout, "/D        pour garder la date et l'heure des fichiers ZIP modifi\x82s\n\n");
}

// Takes the first runnable hook of the candidates, in order; one found that
// may not run is said once, with the platform's rule.
hook_file take_hook(const std::optional<std::string> (&candidates)[2], const std::string& archive_directory) {
    std::string said;
    for (const std::optional<std::string>& candidate : candidates) {
        if (!candidate) continue;
        if (is_runnable_hook(*candidate, archive_directory)) return hook_file{*candidate, true};
        if (file_attributes(*candidate).value_or(attribute_directory) & attribute_directory) {
            continue;
        }
        // The program's directory may be the current one: the same file is said once.
        const std::string shown = platform_full_path(*candidate).value_or(*candidate);
        if (shown != said) say_hook_not_runnable(shown);
        said = shown;
    }
    return hook_file{};
}

// A hook is taken from the current directory, else from the program's own directory.
hook_file find_hook(const char* file_name, const char* name, const split_path_result& program_parts,
                    const std::string& archive_directory) {
    const std::string beside_program =
        join_path(program_parts.drive, program_parts.directory, name, ".BAT", path_separator);
    const std::optional<std::string> candidates[2] = {resolve_path(file_name, letter_case::any),
                                                      resolve_path(beside_program, letter_case::any)};
    return take_hook(candidates, archive_directory);
}

// An empty file specification, or one that ends with a separator, names no entry.
bool names_an_entry(const std::string& filespec) { return !filespec.empty() && !is_separator(filespec.back()); }

[[noreturn]] void start_up_error(const char* format, const std::string& value, const char* hint = nullptr) {
    console_print(stdout, format, {value});
    if (hint != nullptr) console_print(stdout, hint);
    show_usage();
    std::exit(exit_start_up_error);
}

}  // namespace

int program_main(int argc, char** argv) {
    console_init();
    run_options options;

    switch (standard_request_of(argc, argv)) {
    case standard_request::help:
        show_usage();
        return exit_success;
    case standard_request::version:
        console_print(stdout, "ZTAG %s\n", {program_version});
        return exit_success;
    case standard_request::none:
        break;
    }
    // The file specification as typed is searched; its upper-cased form is what the messages show.
    const command_line arguments = read_command_line(argc, argv, options);
    if (arguments.usage_asked) {
        show_usage();
        return exit_success;
    }
    const std::string& typed_spec = arguments.typed_spec;

    std::optional<std::string> list_full_path = platform_full_path(options.typed_list_path);
    if (!list_full_path) start_up_error("Filelist non trouv\x82: %s\n\n", options.typed_list_path);

    search_record record;
    std::string directory_path;
    const run_start run = start_of_run([&] {
        options.file_list_path = resolve_path(*list_full_path, letter_case::any).value_or(*list_full_path);
        // `ztag *.ZIP` typed without quotes hands the shell's second match over as
        // the list: an archive of any format the listers read is never read as one.
        if (const std::optional<std::string> format = archive_format_of_file(options.file_list_path)) {
            console_print(stdout, "Filelist est une archive %s: ", {*format});
            // Where the shell expands patterns, the unquoted specification is the likely cause.
            start_up_error("%s\n", options.typed_list_path,
                           shell_expands_patterns ? "Mettez la sp\x82" "cification entre apostrophes: ztag '*.ZIP'\n\n" : "\n");
        }
        std::optional<std::string> spec_full_path = platform_full_path(typed_spec);
        // Its archives' kinds alone: each is opened, and what it is read from its handle.
        if (!names_an_entry(typed_spec) || !spec_full_path ||
            !find_first(*spec_full_path, record, search_detail::kinds)) {
            start_up_error("Fichier non trouv\x82: %s\n\n", options.archive_spec);
        }
        // The searched directory as the file system spells it, then the pattern.
        directory_path = record.directory + name_part(*spec_full_path);
        split_path_result program_parts = split_path(own_program_path(argv[0]).value_or(""));
        options.pre_hook = find_hook("PREDIZ.BAT", "PREDIZ", program_parts, record.directory);
        options.post_hook = find_hook("POSTDIZ.BAT", "POSTDIZ", program_parts, record.directory);
        options.archive_tools = find_archivers();
        return record.directory;
    });
    // A hook's ZTAG in its starter's directory would take the starter's working file.
    if (run.lock.under_starting_run()) {
        console_print(stderr, "ZTAG ne travaille pas ici: le ZTAG qui l'a lanc\x82 travaille dans ce r\x82pertoire (%s)\n",
                      {platform_full_path("").value_or(".")});
        return exit_working_file_error;
    }
    options.held_by_starter = run.file_held_by_starter;
    run_state state;
    check_file_list(options, state);

    int processed_count = 0;
    const std::string first_match_name = record.name;
    do {
        if (record.name == first_match_name && processed_count != 0) continue;
        if ((record.attribute & (attribute_directory | attribute_volume_label)) != 0) continue;
        if (is_replacement_file(record.name)) continue;
        if (record.symbolic_link) recover_interrupted_changes_beside(record.directory + record.name);
        process_archive(options, state, directory_path, record.name);
        ++processed_count;
    } while (find_next(record));

    end_of_run(status_of_run(state));
}
