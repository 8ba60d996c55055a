// The process's environment on Windows.
#include "process_environment.h"

#include <windows.h>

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
