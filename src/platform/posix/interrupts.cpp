// Interrupt handling on POSIX. A deferral costs no system call: while one
// lives the handler only notes the signal, and the end of the outermost one
// acts on it; the signal mask is never changed.
#include "interrupts.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>


namespace {

constexpr int interrupt_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// The file the handler removes, and which file its name must stand for.
char working_file_name[4096] = "";
volatile sig_atomic_t working_file_known = 0;
dev_t working_file_device = 0;
ino_t working_file_inode = 0;

// The depth of the deferrals, which only the run's own thread changes (the
// handler reads it), and the first signal that came while one lived.
volatile sig_atomic_t deferral_depth = 0;
volatile sig_atomic_t deferred_signal = 0;

// The working file goes with the run, as at its end; nothing else is half done,
// since changes to archives hold these signals off.
[[noreturn]] void end_on_signal(int number) {
    struct stat info;
    if (working_file_known && lstat(working_file_name, &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_dev == working_file_device && info.st_ino == working_file_inode) {
        unlink(working_file_name);
    }
    _exit(128 + number);
}

void on_signal(int number) {
    if (deferral_depth > 0) {
        if (deferred_signal == 0) deferred_signal = number;
        return;
    }
    end_on_signal(number);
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
    action.sa_handler = on_signal;
    // One handler at a time: a second signal waits for the first to be noted or acted on.
    sigemptyset(&action.sa_mask);
    for (int number : interrupt_signals) sigaddset(&action.sa_mask, number);
    // A signal held off returns to the call it came in, which goes on as if none had come.
    action.sa_flags = SA_RESTART;
    for (int number : interrupt_signals) sigaction(number, &action, nullptr);
}

interrupt_deferral::interrupt_deferral() {
    deferral_depth = deferral_depth + 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

interrupt_deferral::~interrupt_deferral() {
    // What was done while deferred is done before a handler may act on it.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    deferral_depth = deferral_depth - 1;
    if (deferral_depth == 0 && deferred_signal != 0) end_on_signal(deferred_signal);
}
