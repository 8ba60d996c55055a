// Files read at offsets and written in order, on Win32 handles. Paths go
// to the system as \\?\ paths (system_path); a text file that the user named
// may be a device (NUL, CON, PRN), as on MS-DOS.
#include "file_io.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "area_entry.h"
#include "file_lock.h"
#include "file_time.h"
#include "replacement_names.h"
#include "system_path.h"
#include "transfer.h"
#include "win32_error.h"

namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
std::intptr_t stored(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

HANDLE open_path(const std::wstring& path, DWORD access, DWORD share, DWORD disposition) {
    return CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The device that a text file's name stands for (\\.\NUL, \\.\CON), else its \\?\ path.
std::wstring text_file_path(const std::string& path) {
    const std::wstring wide = utf8_to_wide(path);
    wchar_t full[MAX_PATH];
    const DWORD length = GetFullPathNameW(wide.c_str(), MAX_PATH, full, nullptr);
    if (length > 4 && length < MAX_PATH && std::wstring_view(full, 4) == L"\\\\.\\") return full;
    return system_path(path);
}

file_error close_handle(std::intptr_t& handle) {
    const HANDLE closing = native(handle);
    handle = -1;
    return CloseHandle(closing) ? file_error{} : last_file_error();
}

}  // namespace

input_file::~input_file() { close(); }

void input_file::close() {
    if (is_open() && owned_) close_handle(handle_);
    handle_ = -1;
    owned_ = true;
}

file_error input_file::open(const std::string& path, bool read_facts) {
    const HANDLE handle = open_path(system_path(path), GENERIC_READ, share_all, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) return last_file_error();
    return take_opened(stored(handle), false, read_facts);
}

file_error input_file::read_facts() {
    // Only a file on disk has facts to read, and a size: nothing is read from anything else.
    if (GetFileType(native(handle_)) != FILE_TYPE_DISK) {
        facts_ = entry_facts{};
        return {};
    }
    const std::optional<entry_facts> found = facts_of_open(handle_);
    if (!found) return last_file_error();
    facts_ = *found;
    return {};
}

void input_file::close_for_replacement() { close(); }

file_error input_file::read_at(std::uint64_t offset, void* data, std::size_t size) const {
    if (offset > facts_.size || size > facts_.size - offset) return truncated_data_error();
    if (size == 0) return {};
    return transfer_at(native(handle_), static_cast<char*>(data), size, offset, false) ? file_error{} : last_file_error();
}

// Windows is asked for no read-ahead: each read waits for its own bytes.
void input_file::expect_reads(std::uint64_t, std::uint64_t) const {}

output_file::~output_file() { close(); }

namespace {

// Gives the open file `handle` the name `path`, never over a file that stands there unless `replace`.
bool rename_open_file(HANDLE handle, const std::string& path, bool replace) {
    const std::wstring to = system_path(path);
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + to.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = replace;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(to.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, to.data(), rename->FileNameLength);
    return SetFileInformationByHandle(handle, FileRenameInfo, rename, static_cast<DWORD>(buffer.size())) != 0;
}

bool name_taken() { return GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS; }

}  // namespace

file_error output_file::create_unique(const std::string& directory, const std::string& prefix,
                                      const hash_key* run_key, std::uint32_t) {
    // CREATE_NEW never opens what is there, so a name that is guessed or taken
    // only costs a try. The file is made under a plain random name, locked,
    // and renamed to its tagged name (which needs its file index) before a
    // byte is written; it may be removed through its handle (DELETE).
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    std::uint64_t seed = static_cast<std::uint64_t>(counter.QuadPart) * 6364136223846793005ull + GetCurrentProcessId();
    const auto next = [&seed] { return seed = seed * 6364136223846793005ull + 1442695040888963407ull; };
    const bool ends_with_separator = !directory.empty() && (directory.back() == '\\' || directory.back() == '/');
    const std::string stem = directory + (ends_with_separator ? "" : "\\");
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = stem + untagged_name(prefix, next());
        const HANDLE handle = open_path(system_path(path), GENERIC_READ | GENERIC_WRITE | DELETE,
                                        FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW);
        if (handle == INVALID_HANDLE_VALUE) {
            if (name_taken()) continue;
            break;
        }
        adopt(stored(handle), path);
        lock_written_file(*this);
        made_.key = key_of_open(handle_);
        for (int renaming = 0; run_key && renaming < 100; ++renaming) {
            const std::string tagged =
                stem + tagged_name(prefix, static_cast<std::uint32_t>(next() >> 32), made_.key, *run_key);
            if (rename_open_file(handle, tagged, false)) {
                path_ = tagged;
                return {};
            }
            if (!name_taken() || renaming == 99) {
                const file_error error = last_file_error();
                remove_name();
                close();
                return error;
            }
        }
        return {};
    }
    return last_file_error();
}

file_error output_file::open_existing(const std::string& path) {
    const HANDLE handle = open_path(system_path(path), GENERIC_WRITE, share_all, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) return last_file_error();
    adopt(stored(handle), path);
    return {};
}

file_error output_file::write_through(const void* data, std::size_t size, std::uint64_t offset) {
    char* bytes = const_cast<char*>(static_cast<const char*>(data));
    return transfer_at(native(handle_), bytes, size, offset, true) ? file_error{} : last_file_error();
}

file_error output_file::copy_from(const input_file& from, std::uint64_t offset, std::uint64_t length) {
    if (file_error error = finish_writes()) return error;
    return copy_through_memory(from, offset, length, *this);
}

file_error output_file::truncate() {
    if (file_error error = finish_writes()) return error;
    return set_file_length(native(handle_), position_) ? file_error{} : last_file_error();
}

file_error output_file::set_modification_time(const timespec& time) {
    // Written first: a write after the date would date the file anew.
    if (file_error error = finish_writes()) return error;
    const FILETIME when = filetime_from_timespec(time);
    return SetFileTime(native(handle_), nullptr, nullptr, &when) ? file_error{} : last_file_error();
}

file_error output_file::reserve(std::uint64_t offset, std::uint64_t length) {
    if (file_error error = finish_writes()) return error;
    FILE_ALLOCATION_INFO room{};
    room.AllocationSize.QuadPart = static_cast<LONGLONG>(offset + length);
    return SetFileInformationByHandle(native(handle_), FileAllocationInfo, &room, sizeof room) ? file_error{}
                                                                                               : last_file_error();
}

bool reservation_unsupported(file_error error) { return error.code == ENOSYS; }

// A rename that takes effect is written through (MOVEFILE_WRITE_THROUGH), and
// a new file's entry reaches the disk with FlushFileBuffers on the file itself.
file_error flush_directory(const std::string&) { return {}; }

file_error output_file::flush() {
    if (file_error error = finish_writes()) return error;
    return FlushFileBuffers(native(handle_)) ? file_error{} : last_file_error();
}

file_error output_file::remove_name() {
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(native(handle_), FileDispositionInfo, &disposition, sizeof disposition)
               ? file_error{}
               : last_file_error();
}

file_error output_file::rename_over(const std::string& path) {
    if (file_error error = finish_writes()) return error;
    if (!rename_open_file(native(handle_), path, true)) return last_file_error();
    path_ = path;
    return {};
}

file_error output_file::close() {
    if (!is_open()) return {};
    const file_error unwritten = finish_writes();
    if (file_error error = close_handle(handle_)) return error;
    return unwritten;
}

stream_input::~stream_input() {
    if (handle_ != -1) close_handle(handle_);
}

namespace {

std::optional<file_identity> identity_of_handle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info)) return std::nullopt;
    const timespec written = timespec_from_filetime(info.ftLastWriteTime);
    file_identity identity;
    identity.device = info.dwVolumeSerialNumber;
    identity.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    identity.modified_seconds = written.tv_sec;
    identity.modified_nanoseconds = written.tv_nsec;
    return identity;
}

}  // namespace

file_error stream_input::open(const std::string& path) {
    const HANDLE handle = open_path(text_file_path(path), GENERIC_READ, share_all, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) return last_file_error();
    if (handle_ != -1) close_handle(handle_);
    handle_ = stored(handle);
    identity_ = identity_of_handle(handle);
    return {};
}

file_error stream_input::read_some(void* data, std::size_t size, std::size_t& got) {
    DWORD read = 0;
    const DWORD part = static_cast<DWORD>(std::min<std::size_t>(size, largest_transfer));
    if (!ReadFile(native(handle_), data, part, &read, nullptr)) {
        // A pipe whose writer has gone has ended.
        if (GetLastError() != ERROR_BROKEN_PIPE) return last_file_error();
        read = 0;
    }
    got = read;
    return {};
}

file_error stream_input::seek(std::uint64_t offset) {
    if (GetFileType(native(handle_)) != FILE_TYPE_DISK) return file_error{ESPIPE};
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(native(handle_), to, nullptr, FILE_BEGIN) ? file_error{} : last_file_error();
}

// Windows replaces no file that a program holds open.
bool open_files_may_be_replaced() { return false; }

std::optional<file_identity> identity_of(const std::string& path) {
    const HANDLE handle = open_path(text_file_path(path), FILE_READ_ATTRIBUTES, share_all, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    const std::optional<file_identity> identity = identity_of_handle(handle);
    CloseHandle(handle);
    return identity;
}

stream_output::~stream_output() { close(); }

file_error stream_output::append(const std::string& path) {
    // Without FILE_WRITE_DATA every write goes to the file's end, as with O_APPEND.
    const HANDLE handle = open_path(text_file_path(path), FILE_APPEND_DATA | SYNCHRONIZE, share_all, OPEN_ALWAYS);
    if (handle == INVALID_HANDLE_VALUE) return last_file_error();
    adopt(stored(handle), true);
    return {};
}

void stream_output::standard_output() {
    adopt(stored(GetStdHandle(STD_OUTPUT_HANDLE)), false);
}

file_error stream_output::write(const void* data, std::size_t size) {
    return write_whole(native(handle_), data, size) ? file_error{} : last_file_error();
}

file_error stream_output::sync() {
    // A device or a pipe keeps nothing to put on a disk.
    if (GetFileType(native(handle_)) != FILE_TYPE_DISK) return {};
    return FlushFileBuffers(native(handle_)) ? file_error{} : last_file_error();
}

file_error stream_output::close() {
    if (handle_ == -1 || !owned_) {
        handle_ = -1;
        return {};
    }
    return close_handle(handle_);
}
