// ZTAG's file list: the look at the start of the run and each archive's opening.
#include "file_list.h"

#include "console.h"
#include "description_builder.h"

namespace {

// The flag in `state` is shared by the look at the start and the later openings, so the message
// appears once per run, with the first reason met.
void say_unreadable(const run_options& options, run_state& state, file_error error) {
    if (!state.list_unreadable) {
        console_print(stderr, "Can't open input file: %s: %s\n", {options.file_list_path, error_text(error)});
    }
    state.list_unreadable = true;
}

}  // namespace

void check_file_list(const run_options& options, run_state& state) {
    if (!options.list_given) return;
    file_error error;
    std::unique_ptr<dos_text_reader> list = dos_text_reader::open_list(options.file_list_path, letter_case::any, &error);
    if (!list) {
        say_unreadable(options, state, error);
        return;
    }
    // A directory opens but cannot be read; a pipe would lose what is read here.
    line_view line;
    // Only an error counts here: a list that ends at once is not reported.
    if (list->seek(0) && list->read_line(line, list_read_limit) == read_status::error) {
        say_unreadable(options, state, list->error());
    }
}

dos_text_reader* open_file_list(const run_options& options, run_state& state) {
    // Set before any return, because status_of_run ignores an unreadable list that no archive
    // asked for.
    state.list_needed = true;
    // The list open already serves while its name stands for it as it was opened.
    if (state.file_list) {
        const std::optional<file_identity> opened = state.file_list->identity();
        // Without the test of `opened`, two missing identities would compare equal and the old
        // reader would be kept.
        if (opened && identity_of(options.file_list_path) == opened) return state.file_list.get();
    }
    file_error error;
    // `state` owns the reader, so a pointer returned earlier dangles once this replaces it. After
    // a failure it is null, and the next archive tries again.
    state.file_list = dos_text_reader::open_list(options.file_list_path, letter_case::any, &error);
    if (!state.file_list) say_unreadable(options, state, error);
    return state.file_list.get();
}

std::vector<entry_names> list_spellings(const std::string& archive_name, const std::string& found_base) {
    std::vector<entry_names> spellings;
    if (list_spells_name(archive_name)) spellings.push_back({name_for_list(archive_name), name_for_list(found_base)});
    // The result is never empty: a name that code page 437 leaves unchanged is listed once, any
    // other also or only as the file system spells it.
    if (spellings.empty() || spellings.front().file_name != archive_name) spellings.push_back({archive_name, found_base});
    return spellings;
}

found_entry find_in_list(dos_text_reader& list, run_state& state, const std::vector<entry_names>& spellings) {
    found_entry entry;
    for (const entry_names& names : spellings) {
        entry = find_entry(list, state.file_list_index, names, built_in_settings);
        // Only end_of_file moves on to the next spelling; a read error stops the search and is
        // returned to the caller.
        if (entry.status != read_status::end_of_file) break;
    }
    return entry;
}

exit_status status_of_run(const run_state& state) {
    // Tested first, so status 1 wins over status 4 when an update failed too.
    if (state.list_unreadable && state.list_needed) return exit_start_up_error;
    return state.update_failed ? exit_update_failed : exit_success;
}
