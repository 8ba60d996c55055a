// Starts outside programs (the archivers, without a shell) and the hooks
// (by the platform's rule), and finds programs along PATH. One
// implementation per platform (posix/command_runner.cpp) beside the common part (command_runner.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "file_io.h"

struct command_result {
    bool started = false;
    int exit_status = -1;     // the shell's status, 128 + signal when a signal ended it
    bool interrupted = false; // the user pressed Ctrl-C (SIGINT or SIGQUIT) while it ran
    file_error error;         // why it could not be started
};

// An outside program to start without a shell: its full path, its
// arguments, and where its standard input and output go.
struct program_call {
    std::string program;
    std::vector<std::string> arguments;
    // Standard input from this open file (a platform handle), read from its
    // start, so that no name is opened again on the way; -1: inherited.
    std::intptr_t input_handle = -1;
    bool discard_output = false;  // standard output to the null device
};
// Starts the program and waits for it; standard output is flushed first.
command_result run_program(const program_call& call);

// Whether `path` names a hook that may run while the archives of
// `archive_directory` are processed, by the platform's rule. POSIX: a regular
// file with an execute bit for the user, not a script whose lines end with CR
// LF (brought from MS-DOS, which /bin/sh would misread). Windows, which has no execute bit: a
// regular file outside the archives' directory, where uploads land. Anything
// else, an upload named like a hook among them, never runs.
bool is_runnable_hook(const std::string& path, const std::string& archive_directory);
// Says on standard error that the hook file `shown` does not run, and the platform's rule.
void say_hook_not_runnable(const std::string& shown);

// Runs the hook with `argument` as its one parameter and waits for it. A
// hook named without a directory is the one in the current directory. Where
// the platform's shell cannot be handed the argument safely, the hook is not
// started (started false) and standard error says why; so it does when the
// hook cannot be started, with the system's reason.
command_result run_hook(const std::string& hook_path, const std::string& argument);
// Says on standard error that the hook could not be started, and why (command_runner.cpp).
void say_hook_not_started(const std::string& hook_path, file_error error);

// The first executable along PATH whose name equals `name` without regard
// to ASCII case. The current directory is never searched.
std::optional<std::string> find_program_on_path(const std::string& name);
