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

// The working file's path in the system's own form (\??\...) and the file
// its name must stand for, made when the run names it. After the main thread
// has stopped, the file is removed by system calls alone: DeleteFileW converts
// the path on the process heap, which the stopped thread may hold. It is
// opened shared with everything, since the main thread may hold it open, and
// without following a reparse point; marked for deletion only when it is the
// run's own, the system removes it when the last handle closes.
bool working_file_known = false;
std::wstring working_file_object_name;
UNICODE_STRING working_file_object{};
std::uint64_t working_file_volume = 0;
std::uint64_t working_file_index = 0;

void remove_working_file() {
    if (!working_file_known || working_file_object.Buffer == nullptr) return;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &working_file_object, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
    HANDLE handle;
    IO_STATUS_BLOCK status;
    if (NtOpenFile(&handle, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes, &status,
                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                   FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT) != 0) {
        return;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool ours = GetFileInformationByHandle(handle, &info) &&
                      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
                      info.dwVolumeSerialNumber == working_file_volume &&
                      ((static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow) ==
                          working_file_index;
    if (ours) {
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
    }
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

void install_interrupt_handlers() {
    main_thread_id = GetCurrentThreadId();
    main_thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, main_thread_id);
    SetConsoleCtrlHandler(end_on_interrupt, TRUE);
}

void remove_on_interrupt(const std::string& path, const std::optional<file_key>& file) {
    // Changed inside a deferral, so that the handler never reads it half set.
    interrupt_deferral hold;
    working_file_known = false;
    if (!file) return;
    const std::wstring system = system_path(path);
    if (system.rfind(L"\\\\?\\", 0) != 0 || system.size() >= 32000) return;
    working_file_object_name = L"\\??\\" + system.substr(4);
    working_file_object.Buffer = working_file_object_name.data();
    working_file_object.Length = static_cast<USHORT>(working_file_object_name.size() * sizeof(wchar_t));
    working_file_object.MaximumLength = working_file_object.Length;
    working_file_volume = file->device;
    working_file_index = file->inode;
    working_file_known = true;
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
