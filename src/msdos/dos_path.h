// Full path, split and join of DOS-style paths, as pure functions.
// The drive environment (which drives exist, each drive's current directory,
// the separator to write) is given by the caller, so the rules hold alike on
// MS-DOS drives and on the single letterless drive of a POSIX system.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

struct drive_environment {
    char separator = '\\';      // written between components
    std::string current_drive;  // "C:", or "" for a drive without a letter
    // Existing drives, keyed by upper-case drive ("C:", or "" for the
    // letterless drive), each with its current directory below the root,
    // as the system reports it ("\\BBS", "/home/sysop", or "" at the root).
    std::map<std::string, std::string> current_directories;
    std::size_t max_length = 259;
};

bool is_separator(char c);
// Whether `path` begins with a drive letter and a colon (C:).
bool has_drive_letter(std::string_view path);

// The full path of `path`, or nothing when it cannot be formed.
std::optional<std::string> full_path(const std::string& path, const drive_environment& env);

// What follows the last separator of `path`: its file name or pattern.
std::string name_part(const std::string& path);

struct split_path_result {
    std::string drive;      // "C:" or empty
    std::string directory;  // up to and including the last separator, or empty
};
split_path_result split_path(const std::string& path);

std::string join_path(const std::string& drive, const std::string& directory,
                      const std::string& name, const std::string& extension, char separator);
