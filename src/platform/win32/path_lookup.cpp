// Path lookup on Windows: drive letters with a current directory each, as
// the system keeps them; the file system itself ignores letter case, so both
// lookup rules find the same entry, spelled as the system spells it.
#include "path_lookup.h"

#include <windows.h>

#include "ascii_case.h"
#include "system_path.h"
#include "wildcard.h"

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

}  // namespace

std::optional<std::string> resolve_path(const std::string& path, letter_case) {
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
