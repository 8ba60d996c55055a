// Path lookup: full paths as MS-DOS forms them, on the platform's drives, and
// names found whatever their letter case. One implementation per platform
// (posix/path_lookup.cpp) beside the common part (path_lookup.cpp).
#pragma once

#include <optional>
#include <string>

#include "dos_path.h"

// How a name is looked up: `exact` takes it byte for byte; `any` finds an
// entry whose name differs only in the case of ASCII letters, as MS-DOS would.
enum class letter_case { exact, any };

extern const char path_separator;

drive_environment platform_drive_environment();
std::optional<std::string> platform_full_path(const std::string& path);

// The path of the existing entry that `path` names, as the file system spells
// it; nothing when it names none.
std::optional<std::string> resolve_path(const std::string& path, letter_case rule);
// The existing entry's real path when there is one, else the path with its
// directory resolved and its last component as written (for creating a file).
std::string resolve_for_creation(const std::string& path);
// Whether `path` names an entry, by the rule.
bool file_exists(const std::string& path, letter_case rule);
