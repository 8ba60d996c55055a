// The current directory's lock on Windows: the directory itself opened for
// adding files, with writers not admitted, so that no file is left behind.
// LockFileEx locks files only (wine refuses it on a directory handle); this
// open excludes a second one, while searches, new files and cmd.exe in the
// directory go on. The handle is not inherited by hooks and archivers.
#include "directory_lock.h"

#include <windows.h>

#include "system_path.h"

directory_lock::~directory_lock() {
    if (handle_ >= 0) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::optional<file_key> current_directory_key() {
    const HANDLE handle = CreateFileW(system_path(".").c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!known) return std::nullopt;
    return file_key{info.dwVolumeSerialNumber,
                    (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

directory_lock lock_current_directory(const std::function<void()>& on_wait) {
    const std::wstring directory = system_path(".");
    const std::optional<file_key> key = current_directory_key();
    for (bool waited = false;; waited = true) {
        const HANDLE handle = CreateFileW(directory.c_str(), FILE_ADD_FILE | SYNCHRONIZE,
                                          FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            if (key) tell_started_programs(*key, std::nullopt);
            return directory_lock(reinterpret_cast<std::intptr_t>(handle));
        }
        // Any error but "held by another" means no such lock here: the run goes on without.
        if (GetLastError() != ERROR_SHARING_VIOLATION) return directory_lock();
        if (!waited) {
            const std::optional<starting_run> starter = starting_run_of_this_program();
            if (starter && key && starter->directory == key) return directory_lock::held_by_starting_run();
            on_wait();
        }
        Sleep(150);
    }
}
