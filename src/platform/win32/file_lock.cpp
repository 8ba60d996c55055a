// File locks on Windows: LockFileEx on a byte far past any data, so that
// the lock, which Windows enforces on the bytes it covers, never stands in
// the way of a read or a write. It is taken on the handle the file is read
// through, which shares everything and is not inherited by hooks and archivers.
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

}  // namespace

std::optional<file_key> key_of(const std::string& path) {
    const HANDLE handle = CreateFileW(system_path(path).c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!known) return std::nullopt;
    return file_key{info.dwVolumeSerialNumber,
                    (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool lock_written_file(const output_file& file) {
    return lock_open_file(file.native_handle(), lock_mode::exclusive, false);
}

bool lock_open_file(std::intptr_t handle, lock_mode mode, bool wait) { return lock_handle(native(handle), mode, wait); }

lock_attempt try_lock_open_file(std::intptr_t handle, lock_mode mode) {
    if (lock_handle(native(handle), mode, false)) return lock_attempt::held;
    return GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING ? lock_attempt::busy
                                                                                        : lock_attempt::unsupported;
}
