// The run's own files on Windows: CREATE_NEW to make one (it never opens
// what stands there, a reparse point included), FILE_FLAG_OPEN_REPARSE_POINT
// to find one again, the owner read from the handle's security descriptor
// and compared with the process token's user and default owner. Shared with
// every other opener, so that a hook may edit or replace the file.
#include "own_file.h"

#include <windows.h>
#include <aclapi.h>

#include <cerrno>
#include <vector>

#include "file_time.h"
#include "system_path.h"
#include "transfer.h"
#include "win32_error.h"

namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD lock_offset_high = 0x7FFFFFFF;  // as file_lock's: far past any data
constexpr std::int64_t filetime_ticks_per_second = 10000000;
constexpr std::int64_t filetime_seconds_before_1970 = 11644473600;

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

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
    const std::vector<char> user = token_information(TokenUser);
    const std::vector<char> default_owner = token_information(TokenOwner);
    if (!user.empty() && EqualSid(owner, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid)) own = true;
    if (!default_owner.empty() && EqualSid(owner, reinterpret_cast<const TOKEN_OWNER*>(default_owner.data())->Owner)) {
        own = true;
    }
    LocalFree(descriptor);
    return own;
}

std::optional<entry_facts> facts_of_handle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO times{};
    if (!GetFileInformationByHandle(handle, &info) ||
        !GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times)) {
        return std::nullopt;
    }
    entry_facts facts;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) facts.kind = entry_kind::link;
    else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) facts.kind = entry_kind::directory;
    else if (GetFileType(handle) == FILE_TYPE_DISK) facts.kind = entry_kind::regular;
    facts.links = info.nNumberOfLinks;
    facts.users_own = owned_by_user(handle);
    facts.key = file_key{info.dwVolumeSerialNumber,
                         (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    facts.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const std::int64_t ticks = times.ChangeTime.QuadPart;
    facts.changed_seconds = ticks / filetime_ticks_per_second - filetime_seconds_before_1970;
    facts.changed_nanoseconds = (ticks % filetime_ticks_per_second) * 100;
    return facts;
}

HANDLE open_entry(const std::string& path, DWORD access) {
    return CreateFileW(system_path(path).c_str(), access, share_all, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool transfer_at(HANDLE handle, char* data, std::size_t size, bool write) {
    return transfer_whole(size, 1u << 30, [&](std::size_t done, DWORD part, DWORD& moved) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(done & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(done) >> 32);
        return (write ? WriteFile(handle, data + done, part, &moved, &at)
                      : ReadFile(handle, data + done, part, &moved, &at)) != 0;
    });
}

}  // namespace

std::optional<entry_facts> entry_facts_of(const std::string& path) {
    const HANDLE handle = open_entry(path, FILE_READ_ATTRIBUTES | READ_CONTROL);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<entry_facts> facts = facts_of_handle(handle);
    CloseHandle(handle);
    return facts;
}

file_error directory_as_file_error() { return file_error{EACCES}; }

void own_file::close() {
    if (handle_ != -1) CloseHandle(native(handle_));
    handle_ = -1;
}

file_error own_file::create(const std::string& path) {
    close();
    key_.reset();
    const HANDLE handle = CreateFileW(system_path(path).c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL,
                                      share_all, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const file_error error = last_file_error();
        // A directory there is said as opening it as a file says it.
        if (error.code == EEXIST && name_taken_error(path)) return name_taken_error(path);
        return error;
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    if (std::optional<entry_facts> made = facts()) key_ = made->key;
    return {};
}

file_error own_file::open_checked(const std::string& path, own_file_refusal& refusal, bool writable) {
    close();
    key_.reset();
    refusal = own_file_refusal::none;
    const DWORD access = GENERIC_READ | READ_CONTROL | (writable ? GENERIC_WRITE : 0);
    const HANDLE handle = CreateFileW(system_path(path).c_str(), access, share_all, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const file_error error = last_file_error();
        refusal = refusal_when_unopened(error, path);
        return error;
    }
    const std::optional<entry_facts> found = facts_of_handle(handle);
    refusal = found ? refusal_for(*found) : own_file_refusal::unreadable;
    if (refusal != own_file_refusal::none) {
        CloseHandle(handle);
        return file_error{EPERM};
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    key_ = found->key;
    return {};
}

file_error own_file::write_all(const void* data, std::size_t size) {
    char* bytes = const_cast<char*>(static_cast<const char*>(data));
    if (!transfer_at(native(handle_), bytes, size, true)) return last_file_error();
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return SetFileInformationByHandle(native(handle_), FileEndOfFileInfo, &end, sizeof end) ? file_error{}
                                                                                             : last_file_error();
}

file_error own_file::read_all(std::string& data, std::size_t most, bool& whole) const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(native(handle_), &size)) return last_file_error();
    whole = static_cast<std::uint64_t>(size.QuadPart) <= most;
    data.resize(whole ? static_cast<std::size_t>(size.QuadPart) : most + 1);
    if (data.empty()) return {};
    return transfer_at(native(handle_), data.data(), data.size(), false) ? file_error{} : last_file_error();
}

file_error own_file::set_modification_time(std::time_t time) {
    const FILETIME when = filetime_from_time(time);
    return SetFileTime(native(handle_), nullptr, nullptr, &when) ? file_error{} : last_file_error();
}

std::optional<entry_facts> own_file::facts() const {
    if (handle_ == -1) return std::nullopt;
    return facts_of_handle(native(handle_));
}

std::optional<std::time_t> own_file::modification_time() const {
    FILETIME written{};
    if (handle_ == -1 || !GetFileTime(native(handle_), nullptr, nullptr, &written)) return std::nullopt;
    return timespec_from_filetime(written).tv_sec;
}

bool own_file::try_lock() {
    OVERLAPPED at{};
    at.OffsetHigh = lock_offset_high;
    return LockFileEx(native(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

// Windows deletes or renames no file that another holds open without
// FILE_SHARE_DELETE semantics that older systems lack: a hook that deletes
// the file and writes a new one under its name must find it closed.
void own_file::yield_to_other_programs() { close(); }
