// Interrupts: Ctrl-C (SIGINT, SIGQUIT), SIGTERM and SIGHUP end a program with
// status 128 + the signal's number, never in the middle of a change to an
// archive: built-in operations hold them off until they are done. The working
// file FILE_ID.DIZ of the current directory is removed on the way out.
#pragma once

void install_interrupt_handlers();

// Holds the interrupt signals off while it lives (deferrals may nest); one
// that came meanwhile takes effect when the outermost ends.
class interrupt_deferral {
public:
    interrupt_deferral();
    ~interrupt_deferral();
    interrupt_deferral(const interrupt_deferral&) = delete;
    interrupt_deferral& operator=(const interrupt_deferral&) = delete;
};
