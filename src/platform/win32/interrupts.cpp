// Interrupt handling on Windows: the console's control handler, which runs
// on a thread of its own, either ends the run or, inside a deferral, leaves
// it to the outermost deferral's end. One lock orders the two.
#include "interrupts.h"

#include <windows.h>

#include "exit_status.h"
#include <winternl.h>

#include <string>

#include "system_path.h"

namespace {


SRWLOCK guard = SRWLOCK_INIT;
int deferral_depth = 0;
bool interrupt_pending = false;

// The main thread, which the handler stops before it removes the working
// file: running on, it could make the file again just after.
HANDLE main_thread = nullptr;
DWORD main_thread_id = 0;

// The working file's path in the system's own form (\??\...), made when
// the handlers are installed. After the main thread has stopped, the file is
// removed by system calls alone: DeleteFileW converts the path on the
// process heap, which the stopped thread may hold. It is opened for deletion
// on close, shared with everything, since the main thread may hold it open
// to write (wine's NtDeleteFile would refuse that); the system removes it when
// the end of the process closes the last handle.
std::wstring working_file_path;
std::wstring working_file_object_name;
UNICODE_STRING working_file_object{};

void prepare_working_file_removal(const std::string& working_file) {
    working_file_path = system_path(working_file);
    if (working_file_path.rfind(L"\\\\?\\", 0) == 0 && working_file_path.size() < 32000) {
        working_file_object_name = L"\\??\\" + working_file_path.substr(4);
        working_file_object.Buffer = working_file_object_name.data();
        working_file_object.Length = static_cast<USHORT>(working_file_object_name.size() * sizeof(wchar_t));
        working_file_object.MaximumLength = working_file_object.Length;
    }
}

void remove_working_file() {
    if (working_file_object.Buffer == nullptr) {
        DeleteFileW(working_file_path.c_str());
        return;
    }
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &working_file_object, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
    HANDLE handle;
    IO_STATUS_BLOCK status;
    if (NtOpenFile(&handle, DELETE | SYNCHRONIZE, &attributes, &status,
                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                   FILE_DELETE_ON_CLOSE | FILE_NON_DIRECTORY_FILE) == 0)
        NtClose(handle);
}

// Suspends the main thread and waits until it has stopped (GetThreadContext
// returns only then), so that no call of it is half done afterwards.
void stop_main_thread() {
    if (main_thread == nullptr || GetCurrentThreadId() == main_thread_id) return;
    if (SuspendThread(main_thread) == static_cast<DWORD>(-1)) return;
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    GetThreadContext(main_thread, &context);
}

// The working file goes with the run, as at its end. TerminateProcess, not
// ExitProcess: ExitProcess's clean-up would wait for locks that the stopped
// main thread may hold.
[[noreturn]] void end_run() {
    stop_main_thread();
    remove_working_file();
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

void install_interrupt_handlers(const std::string& working_file) {
    main_thread_id = GetCurrentThreadId();
    main_thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, main_thread_id);
    prepare_working_file_removal(working_file);
    SetConsoleCtrlHandler(end_on_interrupt, TRUE);
}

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
