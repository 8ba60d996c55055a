// The archive update of ZTAG: what is done to each archive found, and the
// one way the program stops on a file error.
#pragma once

#include <string>

void process_archive(std::string found_name);
void update_archive();
[[noreturn]] void fatal_error(int code);
// Ends the run: closes the files, removes the working file and exits with
// `status` (also after Ctrl-C, with 130).
[[noreturn]] void end_of_run(int status);
