// The list builder scan.
#include "list_scan.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "archive_opening.h"
#include "archive_operations.h"
#include "console.h"
#include "exit_status.h"
#include "directory_lock.h"
#include "dos_path.h"
#include "file_lock.h"
#include "file_replacement.h"
#include "files_ahead.h"
#include "path_lookup.h"
#include "file_facts.h"
#include "interrupts.h"
#include "platform_texts.h"
#include "program_entry.h"
#include "ascii_case.h"
#include "run_start.h"
#include "working_file.h"
#include "zip_reader.h"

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

// Closes the output and gives the exit code.
int end_of_run(scan_output& output) {
    // A list said done is on the disk, its new entry in the directory too.
    bool written = (!output.is_file || output.stream->sync()) && output.stream->close();
    if (written && output.created) written = !flush_directory(output_directory(output.name));
    if (!written) {
        console_print(stderr, "Erreur \x82" "criture fichier en sortie : %s\n", {output.name});
        return exit_working_file_error;
    }
    return exit_success;
}

// The working file could not be written or was not the run's own: the run
// cannot tell descriptions from their absence any more, so it stops.
[[noreturn]] void stop_on_working_file(scan_output& output, const failure& why) {
    end_of_run(output);
    console_print(stderr, "Can't open output file: %s: %s\n",
                  {working_file_path(), why.error ? as_value(error_text(why.error)) : why.what});
    std::exit(exit_working_file_error);
}

// The description or the archive that cannot be read, and why: the reason
// is our own words, with any name in it a value (message_text.h).
void say_unreadable(const std::string& path, const operation_result& extracted) {
    if (extracted.status == extraction_status::damaged_archive) {
        console_print(stderr, "%s : archive %s illisible (%s)\n", {path, extracted.format, extracted.reason()});
    } else {
        console_print(stderr, "%s : FILE_ID.DIZ illisible (%s)\n", {path, extracted.reason()});
    }
}

void list_one(const archivers& tools, const run_start& run, files_ahead& ahead, search_record& match,
              list_writer& writer, scan_output& output) {
    // Read under a shared lock, so that no run changes it meanwhile; its size
    // and date are those of the file read, as the run that changed it left them.
    // The archive that the run which started this one holds (from a hook) is
    // read without: that run waits for this one, and changes nothing meanwhile.
    const std::string path = match.directory + match.name;
    if (match.symbolic_link) recover_interrupted_changes_beside(path);
    const bool held_by_starter = run.file_held_by_starter && key_of(path) == run.file_held_by_starter;
    archive_file archive(path);
    // A file named like the working file is opened when the run comes to it:
    // with PKUNZIP, the run's own may stand under that name meanwhile.
    file_lock opened = is_description_name(match.name) ? file_lock() : ahead.take(path);
    const std::optional<lock_mode> lock = held_by_starter ? std::nullopt : std::optional<lock_mode>(lock_mode::shared);
    archive.take_opened(std::move(opened), lock);
    // Listed with the size and date of the file read; one that cannot be opened, with its entry's,
    // and not at all when it has gone since the search (as the search passes over one gone before).
    if (archive.is_open()) describe_open_file(match, archive.facts());
    else if (!refresh_entry(match)) return;
    writer.before_extraction(match, *output.stream);
    byte_vector text;
    operation_result extracted = read_description_of_any_format(tools, archive, text);
    if (extracted.interrupted) {
        output.stream->close();
        remove_working_file();
        std::_Exit(exit_interrupted);
    }
    if (extracted.status == extraction_status::working_file_error) stop_on_working_file(output, *extracted.problem);
    if (extracted.status == extraction_status::unreadable || extracted.status == extraction_status::damaged_archive) {
        say_unreadable(path, extracted);
    }
    if (extracted.status == extraction_status::cannot_open) say_cannot_open(path, extracted);
    if (extracted.status != extraction_status::extracted) {
        writer.no_description(*output.stream);
        return;
    }
    std::unique_ptr<dos_text_reader> input = dos_text_reader::over(std::string(text.begin(), text.end()));
    read_description(*input, writer, *output.stream);
}

// `zlist *.ARJ` typed without quotes hands the shell's second match over as
// the output: an archive of any format the listers read is never written to.
bool refuse_archive_as_output(const char* program, const char* output) {
    const std::optional<std::string> format = archive_format_of_file(resolve_path(output, letter_case::any).value_or(output));
    if (!format) return false;
    // The pattern to quote, of the output's own extension: '*.ARJ' for B.ARJ.
    const std::string name = name_part(output);
    const std::string::size_type dot = name.rfind('.');
    const std::string pattern = dot == std::string::npos ? "*" : "*" + name.substr(dot);
    console_print(stdout, "Erreur ouverture fichier en sortie : %s\n", {output});
    // Where the shell expands patterns, the unquoted specification is the likely cause.
    if (shell_expands_patterns) {
        console_print(stdout, "%s est une archive %s: mettez la sp\x82" "cification entre apostrophes: %s '%s'\n",
                      {output, *format, program, pattern});
    } else {
        console_print(stdout, "%s est une archive %s\n", {output, *format});
    }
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

    scan_output output;
    search_record match;
    archivers tools;
    std::unique_ptr<files_ahead> ahead;
    const run_start run = start_of_run([&] {
        if (argc >= 3 && refuse_archive_as_output(writer.program_name(), argv[2])) std::exit(exit_start_up_error);
        if (argc >= 3) {
            output.created = !file_exists(argv[2], letter_case::any);
            output.stream = dos_text_writer::append(argv[2]);
            output.name = argv[2];
            output.is_file = true;
            if (!output.stream) {
                console_print(stdout, "Erreur ouverture fichier en sortie : %s\n", {argv[2]});
                std::exit(exit_start_up_error);
            }
        } else {
            output.stream = dos_text_writer::standard_output();
            output.name = "stdout";
        }
        const std::string argument = argc >= 2 ? argv[1] : "";
        std::optional<std::string> search_path = search_path_for(argument);
        // The entries' kinds alone: each file is opened, and its size and date read from its handle.
        if (!search_path || !find_first(*search_path, match, search_detail::kinds)) {
            output.stream->close();
            console_print(stderr, "Fichier non trouv\x82: %s\n", {search_path.value_or(argument)});
            std::exit(exit_start_up_error);
        }
        // The files that match are opened ahead from now on, in the search's
        // order, their ends asked of the disk, while the run starts.
        std::vector<std::string> paths{match.directory + match.name};
        for (std::size_t at = match.next; at < match.pending.size(); ++at) {
            paths.push_back(match.directory + match.pending[at]);
        }
        ahead = std::make_unique<files_ahead>(std::move(paths), zip::first_tail_read);
        tools = find_archivers();
        return match.directory;
    });
    // Under its starter the working file is the starter's: descriptions are read in memory.
    if (run.lock.under_starting_run()) tools.pkunzip.reset();
    do {
        if ((match.attribute & (attribute_directory | attribute_volume_label)) != 0) continue;
        // The replacements' own files are no uploads.
        if (is_replacement_file(match.name)) continue;
        list_one(tools, run, *ahead, match, writer, output);
        // Each entry reaches the file or the pipe as it is made, so an interrupted run keeps what it listed.
        if (!output.stream->flush()) break;
    } while (find_next(match));
    return end_of_run(output);
}
