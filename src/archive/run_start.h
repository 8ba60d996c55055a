// The start of every run, made by each program in one call, in this order:
// the current directory's lock; the program's own checks of its command
// line, which may end the run before anything is changed and give the
// directory of the archives; then the FILE_ID.DIZ found in the current
// directory (working_file.h), the recovery of the changes that earlier runs
// left unfinished in the archives' directory, and the interrupt handlers.
//
// A run started under another that holds the current directory's lock (a
// program that a PREDIZ.BAT or POSTDIZ.BAT of ZTAG starts there) goes on
// without the lock and leaves the directory's FILE_ID.DIZ and recovery to
// that run: the working file there is its starter's.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "directory_lock.h"

struct run_start {
    // Held by this run, or by the run it works under (lock.under_starting_run()).
    directory_lock lock;
    // The file that the run which started this one holds locked, if any: this
    // run must not wait for it, nor change it.
    std::optional<file_key> file_held_by_starter;
};

// Starts the run; `checks` is called once the directory is held, ends the
// run itself when it must, and gives the directory of the archives. Ends the
// run with status 2 when a FILE_ID.DIZ found cannot be kept.
run_start start_of_run(const std::function<std::string()>& checks);
