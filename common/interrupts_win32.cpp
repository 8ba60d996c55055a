// Interrupt handling on Windows: the console's control handler, which runs
// on a thread of its own, either ends the run or, inside a deferral, leaves
// it to the outermost deferral's end. One lock orders the two.
#include "interrupts.h"

#include <windows.h>

#include "archive_operations.h"
#include "system_path_win32.h"

namespace {

constexpr UINT exit_interrupted = 130;

SRWLOCK guard = SRWLOCK_INIT;
int deferral_depth = 0;
bool interrupt_pending = false;

// The working file goes with the run, as at its end. TerminateProcess, not
// ExitProcess: the main thread goes on meanwhile and may hold the C
// library's locks, which ExitProcess's clean-up would wait for.
[[noreturn]] void end_run() {
    DeleteFileW(system_path(description_file_name).c_str());
    TerminateProcess(GetCurrentProcess(), exit_interrupted);
    ExitProcess(exit_interrupted);
}

BOOL WINAPI end_on_interrupt(DWORD event) {
    AcquireSRWLockExclusive(&guard);
    if (deferral_depth == 0) end_run();
    interrupt_pending = true;
    ReleaseSRWLockExclusive(&guard);
    // When the console closes, the system ends the process as soon as this returns: the deferral's end comes first.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(INFINITE);
    return TRUE;
}

}  // namespace

void install_interrupt_handlers() { SetConsoleCtrlHandler(end_on_interrupt, TRUE); }

interrupt_deferral::interrupt_deferral() {
    AcquireSRWLockExclusive(&guard);
    ++deferral_depth;
    ReleaseSRWLockExclusive(&guard);
}

interrupt_deferral::~interrupt_deferral() {
    AcquireSRWLockExclusive(&guard);
    if (--deferral_depth == 0 && interrupt_pending) end_run();
    ReleaseSRWLockExclusive(&guard);
}
