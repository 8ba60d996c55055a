// Interrupt handling on POSIX.
#include "interrupts.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>


namespace {

constexpr int interrupt_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// The file the handler removes, and which file its name must stand for.
char working_file_name[4096] = "";
volatile sig_atomic_t working_file_known = 0;
dev_t working_file_device = 0;
ino_t working_file_inode = 0;

// The signal mask is the process's own; so are the depth of the deferrals and the mask before them.
int deferral_depth = 0;
sigset_t mask_before_deferral;

// The working file goes with the run, as at its end; nothing else is half done,
// since changes to archives hold these signals off.
void end_on_signal(int number) {
    struct stat info;
    if (working_file_known && lstat(working_file_name, &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_dev == working_file_device && info.st_ino == working_file_inode) {
        unlink(working_file_name);
    }
    _exit(128 + number);
}

sigset_t interrupt_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int number : interrupt_signals) sigaddset(&set, number);
    return set;
}

}  // namespace

void remove_on_interrupt(const std::string& path, const std::optional<file_key>& file) {
    // Changed with the signals held off, so that the handler never reads it half set.
    interrupt_deferral hold;
    working_file_known = 0;
    if (!file || path.size() >= sizeof working_file_name) return;
    std::snprintf(working_file_name, sizeof working_file_name, "%s", path.c_str());
    working_file_device = static_cast<dev_t>(file->device);
    working_file_inode = static_cast<ino_t>(file->inode);
    working_file_known = 1;
}

void install_interrupt_handlers() {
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
