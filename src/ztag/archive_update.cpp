// The archive update of ZTAG.
#include "archive_update.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "archive_opening.h"
#include "ascii_case.h"
#include "command_runner.h"
#include "console.h"
#include "description_builder.h"
#include "dos_path.h"
#include "dos_text_file.h"
#include "directory_lock.h"
#include "file_lock.h"
#include "path_lookup.h"
#include "file_facts.h"
#include "file_list.h"
#include "working_file.h"
#include "ztag_texts.h"

namespace {

// The archive being worked on.
struct archive_in_hand {
    explicit archive_in_hand(const std::string& full_path) : file(full_path) {}
    const std::string& path() const { return file.path(); }

    std::vector<entry_names> spellings;  // as a file list may spell them (list_spellings)
    bool description_found = false;  // it holds a FILE_ID.DIZ (one that may not be readable)
    // Opened once and locked, from the reading of the old version to the end of its replacement.
    archive_file file;
};

// The archive's name for a found name: its extension made ".ZIP". A found
// name whose extension already reads ZIP in any case is kept as it is, since
// it names the same archive. Another found file stands for that ZIP archive
// only where one stands beside it (see zip_twin).
std::string archive_name_for(const std::string& found_name) {
    std::string::size_type dot = found_name.rfind('.');
    if (dot != std::string::npos && equal_ignoring_ascii_case(found_name.substr(dot + 1), "ZIP")) return found_name;
    return found_name.substr(0, dot) + ".ZIP";
}

// The ZIP archive of that path in any letter case, when it is a file.
std::optional<std::string> zip_twin(const std::string& path) {
    std::optional<std::string> real = resolve_path(path, letter_case::any);
    if (!real || (file_attributes(*real).value_or(attribute_directory) & attribute_directory) != 0) return std::nullopt;
    return real;
}

// Runs the hook; the programs it starts learn which archive this run holds
// locked meanwhile, if any, so that they neither wait for it nor change it.
// False when there is none to run.
bool run_archive_hook(const hook_file& hook, const std::string& archive_path, const file_lock& held) {
    if (!hook.enabled) return false;
    const std::optional<file_key> directory = current_directory_key();
    if (directory) tell_started_programs(*directory, held.held() ? std::optional<file_key>(held.key()) : std::nullopt);
    yield_working_file();
    const command_result run = run_hook(hook.path, archive_path);
    if (directory) tell_started_programs(*directory, std::nullopt);
    if (run.interrupted) end_of_run(exit_interrupted);
    return true;
}

// "Erreur: archive non mise à jour (reason)".
std::string not_updated_message(run_state& state, const message_text& reason) {
    state.update_failed = true;
    return console_message("Erreur: archive non mise \x85 jour (%s)\n", {reason});
}

// The archive's heading and why it was not updated, in one write.
void report_not_updated(run_state& state, const archive_in_hand& archive, const message_text& reason) {
    console_emit(stdout, console_message("\n%s:\n", {archive.path()}) + not_updated_message(state, reason));
}

// Puts FILE_ID.DIZ (written from the list's `description` when given), or
// the comment alone, into the archive. What was done is said once it is
// done: an archive left as it was is never said to have its FILE_ID.DIZ.
void update_archive(const run_options& options, run_state& state, archive_in_hand& archive,
                    const std::string* description) {
    const std::optional<timespec> archive_time =
        archive.file.is_open() ? std::optional<timespec>(archive.file.file().modification_timespec()) : std::nullopt;
    const bool comment_only = archive.description_found && !options.force_update;
    if (description != nullptr) {
        // The new FILE_ID.DIZ has the archive's date; written whole, or the run stops.
        const std::string text = dos_text(*description);
        const std::optional<std::time_t> dated = archive_time ? std::optional<std::time_t>(archive_time->tv_sec)
                                                              : std::nullopt;
        if (step_failure failed = write_working_file(text.data(), text.size(), dated)) {
            fatal_error(exit_working_file_error, working_file_path(), failed->error);
        }
    }
    // What is said of the archive goes out in one write with its outcome, but
    // before a hook or an outside archiver, whose own output follows it.
    std::string said = console_message("\n%s:\n", {archive.path()});
    if (comment_only) said += console_message("FILE_ID.DIZ trouv\x82\n");
    if (options.pre_hook.enabled || options.archive_tools.pkzip) {
        console_emit(stdout, said);
        said.clear();
    }
    // A hook may have changed the archive, or put another in its place.
    if (run_archive_hook(options.pre_hook, archive.path(), archive.file.lock())) archive.file.look_again_after_hook();
    archive_change change;
    if (options.keep_dates) change.modified = archive_time;
    operation_result result = comment_only ? set_comment_from_description(options.archive_tools, archive.file, change)
                                           : add_description(options.archive_tools, archive.file, change);
    if (result.interrupted) {
        console_emit(stdout, said);
        end_of_run(exit_interrupted);
    }
    if (result.ok) {
        if (!comment_only) {
            said += console_message(archive.description_found ? "FILE_ID.DIZ remplac\x82\n" : "FILE_ID.DIZ ajout\x82\n");
        }
        said += console_message("ZIP Comment ajout\x82\n");
    } else {
        said += not_updated_message(state, result.reason());
    }
    console_emit(stdout, said);
    // The change is done: a post hook may read the archive, or list it.
    archive.file.lock().release();
    run_archive_hook(options.post_hook, archive.path(), archive.file.lock());
}

// Looks the archive up in the file list; on an entry with a description,
// writes FILE_ID.DIZ and updates the archive. Says on standard error why an
// archive gets nothing from the list.
void find_list_entry(const run_options& options, run_state& state, archive_in_hand& archive) {
    dos_text_reader* list = open_file_list(options, state);
    // A list that cannot be read (said once) gives no entry; the run goes on with the next archive.
    found_entry entry;
    if (list) entry = find_in_list(*list, state, archive.spellings);
    if (entry.status == read_status::error) {
        // One that could not be read at start (a directory) was said then: it gives no entry.
        if (!state.list_unreadable) fatal_error(exit_list_read_error, options.file_list_path, list->error());
        entry = found_entry{};
    }
    // Closed before the hooks run, which may replace the list, and where no open file can be replaced (Windows).
    if (options.pre_hook.enabled || options.post_hook.enabled || !open_files_may_be_replaced()) {
        state.file_list.reset();
    }
    if (entry.status == read_status::end_of_file) {
        console_print(stderr, "%s : pas d'entr\x82" "e dans %s\n", {archive.path(), options.typed_list_path});
        return;
    }
    // An entry with a name, a size and a date and no text is no description.
    if (entry.description.empty()) {
        console_print(stderr, "%s : entr\x82" "e sans description dans %s\n", {archive.path(), options.typed_list_path});
        return;
    }
    update_archive(options, state, archive, &entry.description);
}

}  // namespace

void process_archive(const run_options& options, run_state& state, const std::string& directory_path,
                     const std::string& found_name) {
    const split_path_result parts = split_path(directory_path);
    const std::string archive_name = archive_name_for(found_name);
    std::string archive_path = join_path(parts.drive, parts.directory, archive_name, "", path_separator);
    if (archive_name != found_name) {
        // `ztag *.*` makes no new archive of a text, an ARC or an LBR file.
        std::optional<std::string> twin = zip_twin(archive_path);
        if (!twin) {
            const std::string found_path = join_path(parts.drive, parts.directory, found_name, "", path_separator);
            console_print(stderr, "%s : pas une archive ZIP\n", {found_path});
            return;
        }
        archive_path = *twin;
    }
    archive_in_hand archive(archive_path);
    const std::string found_base = found_name.substr(0, found_name.find('.'));
    archive.spellings = list_spellings(archive_name, found_base);
    // The ZTAG that started this one (from a hook) holds it: waiting would never end.
    if (options.held_by_starter && key_of(archive.path()) == options.held_by_starter) {
        report_not_updated(state, archive, parent_holds_archive_text);
        return;
    }
    archive.file.open(lock_mode::exclusive);

    // The working file of the archive before is done with: PKUNZIP needs its
    // name free, the built-in extraction writes the next one over it.
    if (options.archive_tools.pkunzip) remove_working_file();
    // With /F the list writes FILE_ID.DIZ anew: the archive is only asked whether it has one.
    operation_result extracted = extract_description(options.archive_tools, archive.file,
                                                     options.force_update ? extraction::probe : extraction::to_working_file);
    if (extracted.interrupted) end_of_run(exit_interrupted);
    if (extracted.status == extraction_status::working_file_error) {
        fatal_error(exit_working_file_error, working_file_path(), extracted.problem->error);
    }

    if (extracted.status == extraction_status::cannot_open) {
        say_cannot_open(archive.path(), extracted);
        state.update_failed = true;
        return;
    }
    if (extracted.status == extraction_status::damaged_archive) {
        report_not_updated(state, archive, extracted.reason());
        return;
    }
    // One that cannot be read is there all the same: it is never taken for none.
    const bool unreadable = extracted.status == extraction_status::unreadable;
    archive.description_found = unreadable || extracted.status == extraction_status::extracted;
    if (unreadable && !options.force_update) {
        report_not_updated(state, archive, description_unreadable_text + extracted.reason());
        return;
    }
    if (archive.description_found && !options.force_update) {
        update_archive(options, state, archive, nullptr);
        return;
    }
    find_list_entry(options, state, archive);
}

void fatal_error(exit_status code, const std::string& path, file_error error) {
    const char* message = code == exit_working_file_error ? "Can't open output file" : "Error processing file";
    console_print(stderr, "%s: %s: %s\n", {message, path, error_text(error)});
    std::exit(code);
}

void end_of_run(exit_status status) {
    remove_working_file();
    std::exit(status);
}
