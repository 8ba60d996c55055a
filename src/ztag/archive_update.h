// The archive update of ZTAG: what is done to each archive found, its
// description looked up in the file list where it needs one, and the one
// way the program stops on a file error.
#pragma once

#include <string>

#include "ztag_run.h"

// The directory of `directory_path` (a full path that ends with the search
// pattern) joined with the found name, as the archive to work on.
void process_archive(const run_options& options, run_state& state, const std::string& directory_path,
                     const std::string& found_name);
// Ends the run on a file error: a message naming `path` and the system's
// reason `error`, and status `code`: the working file cannot be written or
// removed (exit_working_file_error), a read error in the list (exit_list_read_error).
[[noreturn]] void fatal_error(exit_status code, const std::string& path, file_error error);
// Ends the run: removes the working file and exits with `status` (also after Ctrl-C).
[[noreturn]] void end_of_run(exit_status status);
