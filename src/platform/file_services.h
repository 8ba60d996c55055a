// File and path services of the platform: full paths, name resolution without
// regard to letter case, existence, attributes, deletion, file times and the
// program's own path. One implementation per platform (file_services_posix.cpp).
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "dos_path.h"

// Attribute bits of a directory entry.
constexpr std::uint8_t attribute_read_only = 0x01;
constexpr std::uint8_t attribute_hidden = 0x02;
constexpr std::uint8_t attribute_system = 0x04;
constexpr std::uint8_t attribute_volume_label = 0x08;
constexpr std::uint8_t attribute_directory = 0x10;
constexpr std::uint8_t attribute_archive = 0x20;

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

bool file_exists(const std::string& path, letter_case rule);
// The first `count` bytes of the named regular file (fewer when it is
// shorter); empty when it cannot be read or is no regular file.
std::string read_file_start(const std::string& path, std::size_t count);
std::optional<std::uint8_t> file_attributes(const std::string& path, letter_case rule);
// Removes exactly the named file; false (errno set) on failure, also when there was none.
bool delete_file(const std::string& path);
// Renames exactly the entry `from` to `to`, never over an entry that stands
// there: false (errno set, EEXIST when `to` exists) when it cannot.
bool rename_without_replacing(const std::string& from, const std::string& to);

std::optional<timespec> read_file_time(const std::string& path, letter_case rule);
bool set_file_time(const std::string& path, const timespec& time);

// The directories of the PATH variable, in order; an empty entry is ".".
std::vector<std::string> path_directories();

// The full path of the running program's file.
std::optional<std::string> own_program_path(const char* argv0);

struct dos_date_time {
    std::uint16_t date;
    std::uint16_t time;
};
// Local time in the MS-DOS forms, held to 1980-01-01 .. 2107-12-31 23:59:58.
dos_date_time to_dos_date_time(std::time_t when);
