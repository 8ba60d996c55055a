// The list builder scan.
#include "list_scan.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "archive_opening.h"
#include "archive_operations.h"
#include "console.h"
#include "exit_status.h"
#include "directory_lock.h"
#include "file_lock.h"
#include "file_replacement.h"
#include "path_lookup.h"
#include "file_facts.h"
#include "interrupts.h"
#include "platform_texts.h"
#include "program_entry.h"
#include "ascii_case.h"

namespace {


struct scan_output {
    std::unique_ptr<dos_text_writer> stream;
    std::string name;  // for messages: the file's name, or "stdout"
    bool is_file = false;
    bool created = false;  // the run made the file
};

// The directory that holds the output file, for its new entry to reach the disk.
std::string output_directory(const std::string& name) {
    const std::string full = platform_full_path(resolve_for_creation(name)).value_or(name);
    const split_path_result parts = split_path(full);
    return parts.drive + (parts.directory.empty() ? std::string(".") : parts.directory);
}

// The search path for the argument: its full path, with "*.*" added to a directory.
std::optional<std::string> search_path_for(const std::string& argument) {
    std::optional<std::string> path = platform_full_path(argument);
    if (!path) return std::nullopt;
    const std::optional<std::string> real = resolve_path(*path, letter_case::any);
    const std::optional<std::uint8_t> attributes = real ? file_attributes(*real) : std::nullopt;
    if (attributes && (*attributes & attribute_directory) != 0) {
        if (path->back() != path_separator) *path += path_separator;
        *path += "*.*";
    }
    return path;
}

void read_description(dos_text_reader& input, list_writer& writer, dos_text_writer& out) {
    line_view line;
    for (bool first = true; !input.at_end(); first = false) {
        read_status status = input.read_line(line, first ? writer.first_read_limit() : description_read_limit);
        writer.description_line(status == read_status::line ? line.text : std::string_view(), first, out);
        if (status == read_status::error) break;
    }
}

// Closes the output, removes the working file and gives the exit code.
int end_of_run(scan_output& output) {
    // A list said done is on the disk, its new entry in the directory too.
    bool written = (!output.is_file || output.stream->sync()) && output.stream->close();
    if (written && output.created) written = !flush_directory(output_directory(output.name));
    delete_file(description_file_name);
    if (!written) {
        console_print(stderr, "Erreur \x82" "criture fichier en sortie : %s\n", {output.name});
        return exit_working_file_error;
    }
    return exit_success;
}

// The working file could not be written: the run cannot tell descriptions
// from their absence any more, so it stops.
[[noreturn]] void stop_on_working_file(scan_output& output, int error_number) {
    end_of_run(output);
    const std::string path = platform_full_path(description_file_name).value_or(description_file_name);
    console_print(stderr, "Can't open output file: %s: %s\n", {path, std::strerror(error_number)});
    std::exit(exit_working_file_error);
}

void list_one(const archivers& tools, search_record& match, list_writer& writer, scan_output& output) {
    // Read under a shared lock, so that no run changes it meanwhile; its size
    // and date are taken again then, as the run that changed it left them.
    const std::string path = match.directory + match.name;
    if (match.symbolic_link) recover_interrupted_changes_beside(path);
    // The run's own working file, met when the current directory is listed, is no archive to wait for.
    const std::optional<file_key> key = key_of(path);
    const bool working_file = key && key == key_of(description_file_name);
    const file_lock lock =
        working_file ? file_lock() : lock_file(path, lock_mode::shared, [&] { say_waiting_for_file(path); });
    if (lock.held() && !refresh_entry(match)) return;
    writer.before_extraction(match, *output.stream);
    const file_error removal = delete_file(description_file_name);
    const bool removed = !removal || removal.code == ENOENT;
    operation_result extracted = extract_description_of_any_format(tools, path, extraction::overwrite);
    if (extracted.interrupted) {
        output.stream->close();
        delete_file(description_file_name);
        std::_Exit(exit_interrupted);
    }
    if (extracted.status == extraction_status::working_file_error) stop_on_working_file(output, extracted.problem->error.code);
    if (extracted.status == extraction_status::unreadable) {
        console_print(stderr, "%s : FILE_ID.DIZ illisible (%s)\n", {path, extracted.reason()});
    }
    if (extracted.status == extraction_status::damaged_archive) {
        console_print(stderr, "%s : archive %s illisible (%s)\n", {path, extracted.format, extracted.reason()});
    }
    if (extracted.status == extraction_status::cannot_open) say_cannot_open(path, extracted);
    // A working file that could not be removed is stale unless this extraction wrote it.
    std::unique_ptr<dos_text_reader> input;
    if (removed || extracted.status == extraction_status::extracted) {
        input = dos_text_reader::open(description_file_name, letter_case::exact);
    }
    if (!input) writer.no_description(*output.stream);
    else read_description(*input, writer, *output.stream);
}

// `zlist *.ZIP` typed without quotes hands the shell's second match over as the output.
bool refuse_archive_as_output(const char* program, const char* output) {
    if (!begins_with_zip_signature(resolve_path(output, letter_case::any).value_or(output))) return false;
    console_print(stdout, "Erreur ouverture fichier en sortie : %s\n", {output});
    console_print(stdout, archive_as_output_message, {output, program});
    return true;
}

}  // namespace

int run_list_scan(int argc, char** argv, list_writer& writer) {
    console_init();
    switch (standard_request_of(argc, argv)) {
    case standard_request::help:
        console_print(stdout, writer.usage_text(), {banner_platform});
        return 0;
    case standard_request::version:
        console_print(stdout, "%s %s\n", {ascii_upper(writer.program_name()), program_version});
        return 0;
    case standard_request::none:
        break;
    }

    // From here on the area is read and the working file used: one run at a time in this directory.
    const directory_lock lock = lock_current_directory(say_waiting_for_directory);
    scan_output output;
    if (argc >= 3 && refuse_archive_as_output(writer.program_name(), argv[2])) return exit_start_up_error;
    if (argc >= 3) {
        output.created = !file_exists(argv[2], letter_case::any);
        output.stream = dos_text_writer::append(argv[2]);
        output.name = argv[2];
        output.is_file = true;
        if (!output.stream) {
            console_print(stdout, "Erreur ouverture fichier en sortie : %s\n", {argv[2]});
            return exit_start_up_error;
        }
    } else {
        output.stream = dos_text_writer::standard_output();
        output.name = "stdout";
    }

    const std::string argument = argc >= 2 ? argv[1] : "";
    std::optional<std::string> search_path = search_path_for(argument);
    search_record match;
    if (!search_path || !find_first(*search_path, match)) {
        output.stream->close();
        console_print(stderr, "Fichier non trouv\x82: %s\n", {search_path.value_or(argument)});
        return exit_start_up_error;
    }
    const archivers tools = find_archivers();
    if (!keep_users_working_file()) {
        output.stream->close();
        return exit_working_file_error;
    }
    recover_interrupted_changes(match.directory.empty() ? "." : match.directory);
    install_interrupt_handlers(description_file_name);
    do {
        if ((match.attribute & (attribute_directory | attribute_volume_label)) != 0) continue;
        // The replacements' own files are no uploads.
        if (is_replacement_file(match.name)) continue;
        list_one(tools, match, writer, output);
        // Each entry reaches the file or the pipe as it is made, so an interrupted run keeps what it listed.
        if (!output.stream->flush()) break;
    } while (find_next(match));
    return end_of_run(output);
}
