// The programs' exit statuses, one name each, shared by every layer (the
// platform ends a run on Ctrl-C with `interrupted`).
#pragma once

enum exit_status : int {
    exit_success = 0,
    // ZTAG: the list path is not valid, nothing matches, the list cannot be opened.
    // ZLIST and ZINDENT: the output cannot be opened, or nothing matches.
    exit_start_up_error = 1,
    // The working file cannot be written, removed or kept; a list builder's output cannot be written.
    exit_working_file_error = 2,
    // ZTAG: a read error in the file list.
    exit_list_read_error = 3,
    // ZTAG: an archive could not be updated (the run went on).
    exit_update_failed = 4,
    // Ctrl-C, Ctrl-Break.
    exit_interrupted = 130,
};
