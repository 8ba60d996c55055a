// The MS-DOS attribute bits of a POSIX directory entry, shared by the file
// services and the directory search.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

// From the entry's status (following a link) and its name.
std::uint8_t entry_attributes(const struct stat& info, const std::string& name);
