// Interrupts: Ctrl-C (SIGINT, SIGQUIT), SIGTERM and SIGHUP end a program with
// status 128 + the signal's number, never in the middle of a change to an
// archive: built-in operations hold them off until they are done. The
// program's working file is removed on the way out. One implementation per
// platform (posix/interrupts.cpp).
#pragma once

#include <string>

// Installs the handlers; `working_file`, a name in the current directory, is
// the file they remove.
void install_interrupt_handlers(const std::string& working_file);

// Holds the interrupt signals off while it lives (deferrals may nest); one
// that came meanwhile takes effect when the outermost ends.
class interrupt_deferral {
public:
    interrupt_deferral();
    ~interrupt_deferral();
    interrupt_deferral(const interrupt_deferral&) = delete;
    interrupt_deferral& operator=(const interrupt_deferral&) = delete;
};
