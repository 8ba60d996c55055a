// Interrupt handling on POSIX.
#include "interrupts.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>


namespace {

constexpr int interrupt_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// The file the handler removes.
char working_file_name[256] = "";

// The signal mask is the process's own; so are the depth of the deferrals and the mask before them.
int deferral_depth = 0;
sigset_t mask_before_deferral;

// The working file goes with the run, as at its end; nothing else is half done,
// since changes to archives hold these signals off.
void end_on_signal(int number) {
    unlink(working_file_name);
    _exit(128 + number);
}

sigset_t interrupt_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int number : interrupt_signals) sigaddset(&set, number);
    return set;
}

}  // namespace

void install_interrupt_handlers(const std::string& working_file) {
    // Kept where the handler may read it: it does nothing a signal forbids.
    std::snprintf(working_file_name, sizeof working_file_name, "%s", working_file.c_str());
    struct sigaction action{};
    action.sa_handler = end_on_signal;
    sigemptyset(&action.sa_mask);
    for (int number : interrupt_signals) sigaction(number, &action, nullptr);
}

interrupt_deferral::interrupt_deferral() {
    if (deferral_depth++ > 0) return;
    sigset_t set = interrupt_set();
    sigprocmask(SIG_BLOCK, &set, &mask_before_deferral);
}

interrupt_deferral::~interrupt_deferral() {
    if (--deferral_depth == 0) sigprocmask(SIG_SETMASK, &mask_before_deferral, nullptr);
}
