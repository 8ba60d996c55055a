// What stands in an area on Windows: each name opened as itself, a reparse
// point never followed (FILE_FLAG_OPEN_REPARSE_POINT), and described by the
// open handle: a plain file only on a disk, no directory, no reparse point,
// no device; the owner read from the handle's security descriptor and
// compared with the process token's user and default owner. There is no
// mode to look at; the identity is the volume's serial number and the file
// index.
#include "area_entry.h"

#include <windows.h>
#include <aclapi.h>

#include <cerrno>
#include <vector>

#include "file_time.h"
#include "replacement_names.h"
#include "system_path.h"
#include "transfer.h"
#include "win32_error.h"

namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

HANDLE open_as_itself(const std::string& path, DWORD access) {
    return CreateFileW(system_path(path).c_str(), access, share_all, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The token's information of `kind` (TokenUser, TokenOwner), or empty.
std::vector<char> token_information(TOKEN_INFORMATION_CLASS kind) {
    HANDLE token = nullptr;
    std::vector<char> data;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return data;
    DWORD size = 0;
    GetTokenInformation(token, kind, nullptr, 0, &size);
    data.resize(size);
    if (size == 0 || !GetTokenInformation(token, kind, data.data(), size, &size)) data.clear();
    CloseHandle(token);
    return data;
}

// Whether the handle's file belongs to the running user: its owner is the
// token's user, or the token's default owner (the Administrators group for
// an elevated run).
bool owned_by_user(HANDLE handle) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    bool own = false;
    // The token's, read once: they do not change while the program runs.
    static const std::vector<char> user = token_information(TokenUser);
    static const std::vector<char> default_owner = token_information(TokenOwner);
    if (!user.empty() && EqualSid(owner, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid)) own = true;
    if (!default_owner.empty() && EqualSid(owner, reinterpret_cast<const TOKEN_OWNER*>(default_owner.data())->Owner)) {
        own = true;
    }
    LocalFree(descriptor);
    return own;
}

entry_kind kind_of(HANDLE handle, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return entry_kind::link;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return entry_kind::directory;
    if ((attributes & FILE_ATTRIBUTE_DEVICE) == 0 && GetFileType(handle) == FILE_TYPE_DISK) return entry_kind::regular;
    return entry_kind::other;
}

file_key key_of(const BY_HANDLE_FILE_INFORMATION& info) {
    return file_key{info.dwVolumeSerialNumber,
                    (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::optional<entry_facts> facts_of_handle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO times{};
    if (!GetFileInformationByHandle(handle, &info) ||
        !GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times)) {
        return std::nullopt;
    }
    entry_facts facts;
    facts.kind = kind_of(handle, info.dwFileAttributes);
    facts.regular = facts.kind == entry_kind::regular;
    facts.links = info.nNumberOfLinks;
    facts.users_own = owned_by_user(handle);
    facts.private_mode = true;
    facts.key = key_of(info);
    facts.size = facts.regular ? (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow : 0;
    FILETIME changed;
    changed.dwLowDateTime = static_cast<DWORD>(times.ChangeTime.QuadPart & 0xFFFFFFFF);
    changed.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(times.ChangeTime.QuadPart) >> 32);
    const timespec change = timespec_from_filetime(changed);
    facts.changed_seconds = change.tv_sec;
    facts.changed_nanoseconds = change.tv_nsec;
    const timespec written = timespec_from_filetime(info.ftLastWriteTime);
    facts.modified_seconds = written.tv_sec;
    facts.modified_nanoseconds = written.tv_nsec;
    return facts;
}

// E1: the entry `path` names, opened as itself for its attributes and owner alone.
file_error facts_at(const std::string& path, entry_facts& facts) {
    const HANDLE handle = open_as_itself(path, FILE_READ_ATTRIBUTES | READ_CONTROL);
    if (handle == INVALID_HANDLE_VALUE) return last_file_error();
    const std::optional<entry_facts> found = facts_of_handle(handle);
    const file_error error = found ? file_error{} : last_file_error();
    CloseHandle(handle);
    if (found) facts = *found;
    return error;
}

}  // namespace

std::optional<entry_facts> entry_facts_of(const std::string& path) {
    entry_facts facts;
    if (facts_at(path, facts)) return std::nullopt;
    return facts;
}

std::optional<entry_facts> facts_of_open(std::intptr_t native_handle) { return facts_of_handle(native(native_handle)); }

file_key key_of_open(std::intptr_t native_handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    GetFileInformationByHandle(native(native_handle), &info);
    return key_of(info);
}

area_directory::~area_directory() {
    if (handle_ != -1) CloseHandle(native(handle_));
}

file_error area_directory::open(const std::string& path) {
    const HANDLE handle = open_as_itself(path, FILE_READ_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE) return last_file_error();
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) {
        const file_error error = last_file_error();
        CloseHandle(handle);
        return error;
    }
    if (handle_ != -1) CloseHandle(native(handle_));
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    path_ = path;
    key_ = key_of(info);
    return {};
}

file_error area_directory::look(const std::string& name, entry_facts& facts) const {
    return facts_at(in_directory(path_, name), facts);
}

file_error area_directory::remove(const std::string& name, const file_key& key) const {
    // Removed through the handle that was checked: the very file, whatever the name stands for meanwhile.
    const HANDLE handle = open_as_itself(in_directory(path_, name), DELETE | FILE_READ_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE) return last_file_error();
    BY_HANDLE_FILE_INFORMATION info;
    file_error error;
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!GetFileInformationByHandle(handle, &info)) error = last_file_error();
    else if (key_of(info) != key) error = file_error{ENOENT};  // the name stands for another file now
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
    return set_file_length(native(handle_), size) ? file_error{} : last_file_error();
}

file_error area_file::set_modification_time(const timespec& time) {
    const FILETIME when = filetime_from_timespec(time);
    return SetFileTime(native(handle_), nullptr, nullptr, &when) ? file_error{} : last_file_error();
}

file_error area_file::flush() { return FlushFileBuffers(native(handle_)) ? file_error{} : last_file_error(); }

bool area_file::lock(lock_mode mode, bool wait) { return lock_open_file(handle_, mode, wait); }
