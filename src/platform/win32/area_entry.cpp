// The files of an area on Windows: each name opened as itself, a reparse
// point never followed (FILE_FLAG_OPEN_REPARSE_POINT), and believed a
// plain file only when the open handle says so: on a disk, no directory, no
// reparse point. There is no owner or mode to look at; the identity is the
// volume's serial number and the file index.
#include "area_entry.h"

#include <windows.h>

#include <cerrno>

#include "file_time.h"
#include "replacement_names.h"
#include "system_path.h"
#include "transfer.h"
#include "win32_error.h"

namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD not_plain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

HANDLE open_as_itself(const std::string& path, DWORD access) {
    return CreateFileW(system_path(path).c_str(), access, share_all, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool facts_of(HANDLE handle, entry_facts& facts) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return false;
    facts.regular = GetFileType(handle) == FILE_TYPE_DISK && (info.dwFileAttributes & not_plain) == 0;
    facts.links = info.nNumberOfLinks;
    facts.users_own = true;
    facts.private_mode = true;
    facts.key = file_key{info.dwVolumeSerialNumber,
                         (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    facts.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return true;
}

}  // namespace

area_directory::~area_directory() {
    if (handle_ != -1) CloseHandle(native(handle_));
}

file_error area_directory::open(const std::string& path) {
    const HANDLE handle = open_as_itself(path, FILE_READ_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE) return last_file_error();
    entry_facts facts;
    if (!facts_of(handle, facts)) {
        const file_error error = last_file_error();
        CloseHandle(handle);
        return error;
    }
    if (handle_ != -1) CloseHandle(native(handle_));
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    path_ = path;
    key_ = facts.key;
    return {};
}

file_error area_directory::look(const std::string& name, entry_facts& facts) const {
    const HANDLE handle = open_as_itself(in_directory(path_, name), FILE_READ_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE) return last_file_error();
    const bool known = facts_of(handle, facts);
    const file_error error = known ? file_error{} : last_file_error();
    CloseHandle(handle);
    return error;
}

file_error area_directory::remove(const std::string& name, const file_key& key) const {
    // Removed through the handle that was checked: the very file, whatever the name stands for meanwhile.
    const HANDLE handle = open_as_itself(in_directory(path_, name), DELETE | FILE_READ_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE) return last_file_error();
    entry_facts facts;
    file_error error;
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!facts_of(handle, facts)) error = last_file_error();
    else if (facts.key != key) error = file_error{ENOENT};  // the name stands for another file now
    else if (!SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition)) {
        error = last_file_error();
    }
    CloseHandle(handle);
    return error;
}

// A removal takes effect on the disk as the handle closes.
file_error area_directory::flush() const { return {}; }

area_file::~area_file() { close(); }

void area_file::close() {
    if (handle_ != -1) CloseHandle(native(handle_));
    handle_ = -1;
}

file_error area_file::open_handle(const area_directory& directory, const std::string& name, bool write) {
    const HANDLE handle =
        open_as_itself(in_directory(directory.path(), name),
                       GENERIC_READ | (write ? GENERIC_WRITE | FILE_WRITE_ATTRIBUTES : 0));
    if (handle == INVALID_HANDLE_VALUE) return last_file_error();
    if (!facts_of(handle, facts_)) {
        const file_error error = last_file_error();
        CloseHandle(handle);
        return error;
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    return {};
}

file_error area_file::read_at(std::uint64_t offset, void* data, std::size_t size) const {
    if (size == 0) return {};
    return transfer_at(native(handle_), static_cast<char*>(data), size, offset, false) ? file_error{}
                                                                                       : last_file_error();
}

file_error area_file::write_at(std::uint64_t offset, const void* data, std::size_t size) {
    char* bytes = const_cast<char*>(static_cast<const char*>(data));
    return transfer_at(native(handle_), bytes, size, offset, true) ? file_error{} : last_file_error();
}

file_error area_file::truncate(std::uint64_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return SetFileInformationByHandle(native(handle_), FileEndOfFileInfo, &end, sizeof end) ? file_error{}
                                                                                             : last_file_error();
}

file_error area_file::set_modification_time(const timespec& time) {
    const FILETIME when = filetime_from_timespec(time);
    return SetFileTime(native(handle_), nullptr, nullptr, &when) ? file_error{} : last_file_error();
}

file_error area_file::flush() { return FlushFileBuffers(native(handle_)) ? file_error{} : last_file_error(); }

bool area_file::lock(lock_mode mode, bool wait) { return lock_open_file(handle_, mode, wait); }

file_key key_of_open(std::intptr_t native_handle) {
    entry_facts facts;
    facts_of(native(native_handle), facts);
    return facts.key;
}
