// The process's environment: the directories of PATH, the program's own
// path, its variables, which the programs it starts inherit, and its
// ancestors. One implementation per platform (posix/ and
// win32/process_environment.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The directories of the PATH variable, in order; an empty entry is ".".
std::vector<std::string> path_directories();

// The full path of the running program's file.
std::optional<std::string> own_program_path(const char* argv0);

// The variable `name` of the process's environment, if it is set.
std::optional<std::string> environment_value(const std::string& name);
// Sets the variable for this process and the programs it starts from now on.
void set_environment_value(const std::string& name, const std::string& value);

// This process's identifier.
std::uint64_t own_process_id();
// Whether the process `id` is an ancestor of this one (its parent, the
// parent's parent, ...), as the system tells it now: on Linux through /proc,
// on Windows through a snapshot of the processes, each parent started
// before its child; false where the system does not tell.
bool is_ancestor_process(std::uint64_t id);
