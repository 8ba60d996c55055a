// Wildcard directory search on Windows: FindFirstFileW over the whole
// directory, each name matched by the MS-DOS rules of wildcard_match.
#include "directory_search.h"
#include "directory_search_parts.h"

#include <windows.h>

#include "console.h"
#include "platform_texts.h"
#include "dos_path.h"
#include "path_lookup.h"
#include "file_facts.h"
#include "file_time.h"
#include "system_path.h"
#include "wildcard.h"

// Windows lists no kinds: every entry is described in full.
bool describe_entry(search_record& record, const std::string& name, std::optional<entry_kind>) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(system_path(record.directory + name).c_str(), GetFileExInfoStandard, &data)) {
        // A Unix name that wine shows but no Windows program can open (one
        // without a short name to stand in for it) is said, never passed over silently.
        const std::wstring wide = utf8_to_wide(name);
        if (has_forbidden_character(wide) || wide.find(L'\\') != std::wstring::npos) {
            console_print(stderr, name_not_opened_text, {record.directory + name});
        }
        return false;
    }
    record.name = name;
    record.symbolic_link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    record.attribute = static_cast<std::uint8_t>(data.dwFileAttributes & dos_attribute_bits);
    const dos_date_time stamp = pack_dos_date_time(local_time_of_filetime(data.ftLastWriteTime));
    record.date = stamp.date;
    record.time = stamp.time;
    record.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

bool take_matching_names(const std::string& pattern_path, search_record& record) {
    record = search_record{};
    std::string::size_type separator = pattern_path.find_last_of("\\/");
    // A drive and a pattern alone (C:*.ZIP) search that drive's current directory.
    if (separator == std::string::npos && has_drive_letter(pattern_path)) separator = 1;
    std::string directory = separator == std::string::npos ? "" : pattern_path.substr(0, separator + 1);
    const std::string pattern = separator == std::string::npos ? pattern_path : pattern_path.substr(separator + 1);
    if (!directory.empty()) {
        std::optional<std::string> real = resolve_path(directory, letter_case::any);
        if (!real) return false;
        directory = *real;
        if (!is_separator(directory.back()) && directory.back() != ':') directory += '\\';
    }
    WIN32_FIND_DATAW entry;
    std::wstring all = system_path(directory.empty() ? "." : directory);
    all += all.back() == L'\\' ? L"*" : L"\\*";
    const HANDLE search = FindFirstFileExW(all.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return false;
    do {
        const std::string name = wide_to_utf8(entry.cFileName);
        if (wildcard_match(pattern, name)) record.pending.push_back(name);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    record.directory = directory;
    return true;
}
