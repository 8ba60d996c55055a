// Interrupts: Ctrl-C (SIGINT, SIGQUIT), SIGTERM and SIGHUP end a program with
// status 128 + the signal's number, never in the middle of a change to an
// archive: built-in operations hold them off until they are done. The
// program's working file is removed on the way out, and only while its name
// still stands for the file the program made. One implementation per
// platform (posix/ and win32/interrupts.cpp).
#pragma once

#include <optional>
#include <string>

#include "file_lock.h"

// Installs the handlers.
void install_interrupt_handlers();

// The file the handlers remove: `path`, a name in the current directory,
// while it names the file `file` (not following a link); none without `file`.
void remove_on_interrupt(const std::string& path, const std::optional<file_key>& file);

// Holds the interrupt signals off while it lives (deferrals may nest); one
// that came meanwhile takes effect when the outermost ends.
class interrupt_deferral {
public:
    interrupt_deferral();
    ~interrupt_deferral();
    interrupt_deferral(const interrupt_deferral&) = delete;
    interrupt_deferral& operator=(const interrupt_deferral&) = delete;
};
