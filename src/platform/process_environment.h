// The process's environment: the directories of PATH, the program's own path.
// One implementation per platform (posix/process_environment.cpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

// The directories of the PATH variable, in order; an empty entry is ".".
std::vector<std::string> path_directories();

// The full path of the running program's file.
std::optional<std::string> own_program_path(const char* argv0);
