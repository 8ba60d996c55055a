// The run's own files on Windows: CREATE_NEW to make one (it never opens
// what stands there, a reparse point included), FILE_FLAG_OPEN_REPARSE_POINT
// to find one again. Shared with every other opener, so that a hook may edit
// or replace the file.
#include "own_file.h"

#include <windows.h>

#include <cerrno>

#include "file_time.h"
#include "system_path.h"
#include "transfer.h"
#include "win32_error.h"

namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

file_error directory_as_file_error() { return file_error{EACCES}; }

void own_file::close() {
    if (handle_ != -1) CloseHandle(native(handle_));
    handle_ = -1;
}

file_error own_file::create_handle(const std::string& path) {
    const HANDLE handle = CreateFileW(system_path(path).c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL,
                                      share_all, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return last_file_error();
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    return {};
}

file_error own_file::open_handle(const std::string& path, bool writable) {
    const DWORD access = GENERIC_READ | READ_CONTROL | (writable ? GENERIC_WRITE : 0);
    const HANDLE handle = CreateFileW(system_path(path).c_str(), access, share_all, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return last_file_error();
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    return {};
}

file_error own_file::write_all(const void* data, std::size_t size) {
    const std::optional<std::uint64_t> before = written_length_;
    written_length_.reset();
    written_time_.reset();
    char* bytes = const_cast<char*>(static_cast<const char*>(data));
    if (!transfer_at(native(handle_), bytes, size, 0, true)) return last_file_error();
    if ((!before || *before > size) && !set_file_length(native(handle_), size)) return last_file_error();
    written_length_ = size;
    return {};
}

file_error own_file::read_all(std::string& data, std::size_t most, bool& whole) const {
    LARGE_INTEGER size{};
    size.QuadPart = static_cast<LONGLONG>(written_length_.value_or(0));
    if (!written_length_ && !GetFileSizeEx(native(handle_), &size)) return last_file_error();
    whole = static_cast<std::uint64_t>(size.QuadPart) <= most;
    data.resize(whole ? static_cast<std::size_t>(size.QuadPart) : most + 1);
    if (data.empty()) return {};
    return transfer_at(native(handle_), data.data(), data.size(), 0, false) ? file_error{} : last_file_error();
}

file_error own_file::set_modification_time(std::time_t time) {
    const FILETIME when = filetime_from_time(time);
    if (!SetFileTime(native(handle_), nullptr, nullptr, &when)) return last_file_error();
    written_time_ = time;
    return {};
}

std::optional<std::time_t> own_file::modification_time() const {
    if (handle_ != -1 && written_time_) return written_time_;
    FILETIME written{};
    if (handle_ == -1 || !GetFileTime(native(handle_), nullptr, nullptr, &written)) return std::nullopt;
    return timespec_from_filetime(written).tv_sec;
}

// Windows deletes or renames no file that another holds open without
// FILE_SHARE_DELETE semantics that older systems lack: a hook that deletes
// the file and writes a new one under its name must find it closed.
void own_file::yield_to_other_programs() {
    written_length_.reset();
    written_time_.reset();
    close();
}
