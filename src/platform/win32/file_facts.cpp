// File facts on Windows, on the exact name (the file system ignores letter case).
#include "file_facts.h"

#include <windows.h>

#include "file_time.h"
#include "system_path.h"
#include "wildcard.h"
#include "win32_error.h"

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

std::optional<std::uint8_t> file_attributes(const std::string& path) {
    if (has_wildcards(path)) return std::nullopt;
    const DWORD attributes = attributes_of(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return static_cast<std::uint8_t>(attributes & dos_attribute_bits);
}

file_error delete_file(const std::string& path) {
    if (DeleteFileW(system_path(path).c_str())) return {};
    return last_file_error();
}

file_error rename_without_replacing(const std::string& from, const std::string& to) {
    if (MoveFileExW(system_path(from).c_str(), system_path(to).c_str(), 0)) return {};
    return last_file_error();
}

std::optional<timespec> read_file_time(const std::string& path) {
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

calendar_time local_time_of(std::time_t when) { return local_time_of_filetime(filetime_from_time(when)); }
