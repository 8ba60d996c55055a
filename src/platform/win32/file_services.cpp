// File and path services on Windows: drive letters with a current directory
// each, as the system keeps them; the file system itself ignores letter case,
// so both lookup rules find the same entry, spelled as the system spells it.
#include "file_services.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>

#include "ascii_case.h"
#include "file_time.h"
#include "system_path.h"
#include "wildcard.h"
#include "win32_error.h"

const char path_separator = '\\';

namespace {

// 259 characters, as on MS-DOS: cmd.exe, which runs the hooks, takes no longer current directory.
constexpr std::size_t max_path_length = 259;

}  // namespace

drive_environment platform_drive_environment() { return system_drive_environment(0x3FFFFFF, max_path_length); }

std::optional<std::string> platform_full_path(const std::string& path) {
    // Only the drive that the path names is asked about, besides the current one.
    const DWORD drive = has_drive_letter(path) ? 1u << (ascii_upper(path[0]) - 'A') : 0;
    return full_path(path, system_drive_environment(drive, max_path_length));
}

namespace {

constexpr DWORD dos_attribute_bits = 0x3F;

// The length of the part of `path` that no lookup spells anew: "\\server\share\",
// "C:\", "C:", "\", or nothing for a relative path.
std::string::size_type root_length(const std::string& path) {
    if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
        std::string::size_type at = 2;
        for (int part = 0; part < 2 && at < path.size(); ++part) {
            while (at < path.size() && !is_separator(path[at])) ++at;
            if (at < path.size()) ++at;
        }
        return at;
    }
    std::string::size_type at = has_drive_letter(path) ? 2 : 0;
    if (at < path.size() && is_separator(path[at])) ++at;
    return at;
}

// `component` of the directory `prefix` as the system spells it.
std::string spelled(const std::string& prefix, const std::string& component) {
    if (component == "." || component == ".." || has_wildcards(component)) return component;
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW(system_path(prefix + component).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return component;
    FindClose(search);
    const std::wstring typed = utf8_to_wide(component);
    // A short name finds the long one: the name stays as typed then.
    const bool same = CompareStringOrdinal(entry.cFileName, -1, typed.c_str(), static_cast<int>(typed.size()), TRUE) ==
                      CSTR_EQUAL;
    return same ? wide_to_utf8(entry.cFileName) : component;
}

DWORD attributes_of(const std::string& path) { return GetFileAttributesW(system_path(path).c_str()); }

}  // namespace

std::optional<std::string> resolve_path(const std::string& path, letter_case /*rule*/) {
    if (path.empty() || attributes_of(path) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    std::string::size_type at = root_length(path);
    std::string resolved = path.substr(0, at);
    for (char& c : resolved) {
        if (c == '/') c = '\\';
    }
    while (at < path.size()) {
        std::string::size_type end = at;
        while (end < path.size() && !is_separator(path[end])) ++end;
        resolved += spelled(resolved, path.substr(at, end - at));
        if (end < path.size()) resolved += '\\';
        at = end + 1;
    }
    return resolved;
}

std::string resolve_for_creation(const std::string& path) {
    if (std::optional<std::string> existing = resolve_path(path, letter_case::any)) return *existing;
    const std::string::size_type separator = path.find_last_of("\\/");
    if (separator == std::string::npos || separator < root_length(path)) return path;
    std::optional<std::string> directory = resolve_path(path.substr(0, separator), letter_case::any);
    if (!directory) return path;
    return *directory + '\\' + path.substr(separator + 1);
}

bool file_exists(const std::string& path, letter_case rule) { return resolve_path(path, rule).has_value(); }

std::string read_file_start(const std::string& path, std::size_t count) {
    std::string start(count, '\0');
    const HANDLE handle = CreateFileW(system_path(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    // A pipe would lose what is read here: only a file on disk is looked at.
    DWORD got = 0;
    if (GetFileType(handle) != FILE_TYPE_DISK || !ReadFile(handle, start.data(), static_cast<DWORD>(count), &got, nullptr)) {
        got = 0;
    }
    CloseHandle(handle);
    start.resize(got);
    return start;
}

std::optional<std::uint8_t> file_attributes(const std::string& path, letter_case /*rule*/) {
    if (has_wildcards(path)) return std::nullopt;
    const DWORD attributes = attributes_of(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return static_cast<std::uint8_t>(attributes & dos_attribute_bits);
}

bool delete_file(const std::string& path) {
    if (DeleteFileW(system_path(path).c_str())) return true;
    last_file_error();
    return false;
}

bool rename_without_replacing(const std::string& from, const std::string& to) {
    if (MoveFileExW(system_path(from).c_str(), system_path(to).c_str(), 0)) return true;
    last_file_error();
    return false;
}

std::optional<timespec> read_file_time(const std::string& path, letter_case /*rule*/) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(system_path(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return timespec_from_filetime(data.ftLastWriteTime);
}

bool set_file_time(const std::string& path, const timespec& time) {
    const HANDLE handle = CreateFileW(system_path(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const FILETIME written = filetime_from_timespec(time);
    const bool set = SetFileTime(handle, nullptr, nullptr, &written);
    CloseHandle(handle);
    return set;
}

std::vector<std::string> path_directories() {
    std::vector<std::string> directories;
    // The process's environment as the system keeps it, which SetEnvironmentVariableW changes.
    const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (size <= 1) return directories;
    std::wstring wide(size, L'\0');
    wide.resize(GetEnvironmentVariableW(L"PATH", wide.data(), size));
    // Entries are split at ';' outside quotes, which may hold a directory with a ';' in its name.
    std::string entry;
    bool quoted = false;
    for (char c : wide_to_utf8(wide) + ';') {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ';' && !quoted) {
            directories.push_back(entry.empty() ? "." : entry);
            entry.clear();
        } else {
            entry += c;
        }
    }
    return directories;
}

std::optional<std::string> own_program_path(const char* /*argv0*/) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::nullopt;
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    if (buffer.rfind(L"\\\\?\\", 0) == 0) buffer = buffer.substr(4);
    return wide_to_utf8(buffer);
}

dos_date_time to_dos_date_time(std::time_t when) { return dos_date_time_from_filetime(filetime_from_time(when)); }
