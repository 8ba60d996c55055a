// The process's environment on Windows.
#include "process_environment.h"

#include <windows.h>
#include <tlhelp32.h>

#include <map>

#include "system_path.h"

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

std::optional<std::string> environment_value(const std::string& name) {
    const std::wstring wide_name = utf8_to_wide(name);
    const DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(wide_name.c_str(), value.data(), size));
    return wide_to_utf8(value);
}

void set_environment_value(const std::string& name, const std::string& value) {
    SetEnvironmentVariableW(utf8_to_wide(name).c_str(), utf8_to_wide(value).c_str());
}

std::uint64_t own_process_id() { return GetCurrentProcessId(); }

namespace {

// When the process started, as a FILETIME count; 0 when it cannot be asked.
std::uint64_t start_time_of(DWORD id) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (process == nullptr) return 0;
    FILETIME created{}, ended{}, kernel{}, user{};
    const bool known = GetProcessTimes(process, &created, &ended, &kernel, &user);
    CloseHandle(process);
    return known ? (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime : 0;
}

}  // namespace

bool is_ancestor_process(std::uint64_t id) {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    std::map<DWORD, DWORD> parents;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (bool more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        parents[entry.th32ProcessID] = entry.th32ParentProcessID;
    }
    CloseHandle(snapshot);
    // A parent's identifier may have been taken by a later process: each
    // step up is believed only when the parent started before its child.
    DWORD child = GetCurrentProcessId();
    std::uint64_t child_start = start_time_of(child);
    for (std::size_t depth = 0; depth < parents.size(); ++depth) {
        const auto found = parents.find(child);
        if (found == parents.end() || found->second == 0) return false;
        const DWORD parent = found->second;
        const std::uint64_t parent_start = start_time_of(parent);
        if (parent_start == 0 || child_start == 0 || parent_start > child_start) return false;
        if (parent == id) return true;
        child = parent;
        child_start = parent_start;
    }
    return false;
}
