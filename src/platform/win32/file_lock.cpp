// File locks on Windows: LockFileEx on a byte far past any data, so that
// the lock, which Windows enforces on the bytes it covers, never stands in
// the way of a read or a write. The handle is opened sharing everything and
// is not inherited by hooks and archivers.
#include "file_lock.h"

#include <windows.h>

#include "system_path.h"

namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD lock_offset_high = 0x7FFFFFFF;  // 2^62 bytes in: no file reaches it

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

bool lock_handle(HANDLE handle, lock_mode mode, bool wait) {
    OVERLAPPED at{};
    at.OffsetHigh = lock_offset_high;
    const DWORD flags = (mode == lock_mode::exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) |
                        (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    return LockFileEx(handle, flags, 0, 1, 0, &at) != 0;
}

std::optional<file_key> key_of_handle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
    return file_key{info.dwVolumeSerialNumber,
                    (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

HANDLE open_regular(const std::string& path, file_key& key) {
    const HANDLE handle = CreateFileW(system_path(path).c_str(), GENERIC_READ, share_all,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return handle;
    std::optional<file_key> found = key_of_handle(handle);
    if (GetFileType(handle) != FILE_TYPE_DISK || !found) {
        CloseHandle(handle);
        return INVALID_HANDLE_VALUE;
    }
    key = *found;
    return handle;
}

}  // namespace


void file_lock::release() {
    if (handle_ != -1) CloseHandle(native(handle_));
    handle_ = -1;
}

void file_lock::yield_for_replacement() { release(); }

std::optional<file_key> key_of(const std::string& path) {
    file_key key;
    const HANDLE handle = open_regular(path, key);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    CloseHandle(handle);
    return key;
}

file_lock lock_file(const std::string& path, lock_mode mode, const std::function<void()>& on_wait) {
    bool said = false;
    for (;;) {
        file_lock lock;
        const HANDLE handle = open_regular(path, lock.key_);
        if (handle == INVALID_HANDLE_VALUE) return lock;
        lock.handle_ = reinterpret_cast<std::intptr_t>(handle);
        if (!lock_handle(handle, mode, false)) {
            if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) return file_lock();
            if (!said && on_wait) on_wait();
            said = true;
            if (!lock_handle(handle, mode, true)) return file_lock();
        }
        if (key_of(path) == std::optional<file_key>(lock.key_)) return lock;
    }
}

file_lock try_lock_file(const std::string& path, lock_mode mode) {
    file_lock lock;
    const HANDLE handle = open_regular(path, lock.key_);
    if (handle == INVALID_HANDLE_VALUE) return lock;
    lock.handle_ = reinterpret_cast<std::intptr_t>(handle);
    if (!lock_handle(handle, mode, false)) return file_lock();
    return lock;
}

bool lock_written_file(const output_file& file) {
    return lock_open_file(file.native_handle(), lock_mode::exclusive, false);
}

bool lock_open_file(std::intptr_t handle, lock_mode mode, bool wait) { return lock_handle(native(handle), mode, wait); }
