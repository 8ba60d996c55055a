// UTF-8 and UTF-16, the drives' current directories, and \\?\ paths.
#include "system_path.h"

#include <optional>
#include <vector>

#include "ascii_case.h"

std::wstring utf8_to_wide(std::string_view text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string wide_to_utf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

namespace {

// Calls `get(size, buffer)` of the API functions that return the length
// needed when the buffer is too small; nothing on failure.
template <typename Get>
std::optional<std::wstring> growing_call(Get get) {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD length = get(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) return std::nullopt;
        if (length < buffer.size()) return std::wstring(buffer.data(), length);
        buffer.resize(length + 1);
    }
}

// A directory as the system reports it, without the \\?\ prefix.
std::wstring without_prefix(std::wstring path) {
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
    if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
    return path;
}

// Splits a full directory into its drive ("C:" or "\\server\share") and the
// rest below the root ("\BBS", or "" at the root), the closing '\' cut.
void split_directory(const std::wstring& directory, std::string& drive, std::string& below_root) {
    std::wstring::size_type root_end = 2;
    if (directory.rfind(L"\\\\", 0) == 0) {
        const std::wstring::size_type share = directory.find(L'\\', 2);
        root_end = share == std::wstring::npos ? directory.size() : directory.find(L'\\', share + 1);
        if (root_end == std::wstring::npos) root_end = directory.size();
    }
    drive = wide_to_utf8(directory.substr(0, root_end));
    std::wstring rest = directory.substr(root_end);
    if (!rest.empty() && rest.back() == L'\\') rest.pop_back();
    below_root = wide_to_utf8(rest);
}

}  // namespace

drive_environment system_drive_environment(DWORD drives, std::size_t max_length) {
    drive_environment env;
    env.separator = '\\';
    env.max_length = max_length;
    std::optional<std::wstring> current =
        growing_call([](DWORD size, wchar_t* buffer) { return GetCurrentDirectoryW(size, buffer); });
    std::string below_root;
    if (current) {
        split_directory(without_prefix(*current), env.current_drive, below_root);
        env.current_directories[ascii_upper(env.current_drive)] = below_root;
    }
    for (int letter = 0; letter < 26; ++letter) {
        if ((drives & (1u << letter)) == 0) continue;
        const std::wstring drive = {static_cast<wchar_t>(L'A' + letter), L':'};
        const std::string key = wide_to_utf8(drive);
        // GetDriveTypeW, not GetLogicalDrives: wine's wineserver keeps the
        // drives it found when it started, while this asks the drive itself.
        if (env.current_directories.count(key) != 0 || GetDriveTypeW((drive + L"\\").c_str()) == DRIVE_NO_ROOT_DIR) {
            continue;
        }
        // The drive's current directory, from the =X: variable that cmd.exe keeps; its root without one.
        std::optional<std::wstring> directory = growing_call(
            [&drive](DWORD size, wchar_t* buffer) { return GetFullPathNameW(drive.c_str(), size, buffer, nullptr); });
        std::string drive_part;
        if (directory) split_directory(*directory, drive_part, below_root);
        env.current_directories[key] = directory ? below_root : std::string();
    }
    return env;
}

bool has_forbidden_character(std::wstring_view name) {
    for (wchar_t c : name) {
        if (c < 0x20 || c == 0xFFFD || std::wstring_view(L"\"*?<>|").find(c) != std::wstring_view::npos) return true;
    }
    return false;
}

namespace {

// The short name of the entry `name` of `directory`; empty when it has none.
std::wstring short_name(const std::wstring& directory, std::wstring_view name) {
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileExW((directory + L"\\*").c_str(), FindExInfoStandard, &entry,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return {};
    std::wstring found;
    do {
        if (name == entry.cFileName) found = entry.cAlternateFileName;
    } while (found.empty() && FindNextFileW(search, &entry));
    FindClose(search);
    return found;
}

// Replaces, after the root that ends at `root_end`, each component that needs it by its short name.
void use_short_names(std::wstring& path, std::wstring::size_type root_end) {
    std::wstring::size_type start = root_end;
    while (start < path.size()) {
        std::wstring::size_type end = path.find(L'\\', start);
        if (end == std::wstring::npos) end = path.size();
        const std::wstring_view component(path.data() + start, end - start);
        if (has_forbidden_character(component)) {
            const std::wstring replacement = short_name(path.substr(0, start - 1), component);
            if (!replacement.empty()) {
                path.replace(start, end - start, replacement);
                end = start + replacement.size();
            }
        }
        start = end + 1;
    }
}

}  // namespace

std::wstring system_path(const std::string& path) {
    if (path.rfind("\\\\?\\", 0) == 0 || path.rfind("\\\\.\\", 0) == 0) return utf8_to_wide(path);
    const DWORD drive = has_drive_letter(path) ? 1u << (ascii_upper(path[0]) - 'A') : 0;
    std::optional<std::string> full = full_path(path, system_drive_environment(drive, 32000));
    if (!full) return utf8_to_wide(path);
    std::wstring wide = utf8_to_wide(*full);
    std::wstring::size_type root_end;
    if (wide.rfind(L"\\\\", 0) == 0) {
        wide = L"\\\\?\\UNC\\" + wide.substr(2);
        const std::wstring::size_type share = wide.find(L'\\', 8);
        root_end = share == std::wstring::npos ? wide.size() : wide.find(L'\\', share + 1);
        if (root_end == std::wstring::npos) root_end = wide.size();
        ++root_end;
    } else {
        wide = L"\\\\?\\" + wide;
        root_end = 7;  // \\?\C:\ .
    }
    use_short_names(wide, root_end);
    return wide;
}

DWORD attributes_of(const std::string& path) { return GetFileAttributesW(system_path(path).c_str()); }
