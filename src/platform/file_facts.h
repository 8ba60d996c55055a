// What a file is and what may be done to it by its exact name: its attribute
// bits, its first bytes, its time, its removal and renaming, and which local
// time a moment is. One implementation per platform (posix/file_facts.cpp)
// beside the common part (file_facts.cpp).
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "dos_time.h"
#include "file_io.h"

// Attribute bits of a directory entry.
constexpr std::uint8_t attribute_read_only = 0x01;
constexpr std::uint8_t attribute_hidden = 0x02;
constexpr std::uint8_t attribute_system = 0x04;
constexpr std::uint8_t attribute_volume_label = 0x08;
constexpr std::uint8_t attribute_directory = 0x10;
constexpr std::uint8_t attribute_archive = 0x20;

// The first `count` bytes of the named regular file (fewer when it is
// shorter); empty when it cannot be read or is no regular file.
std::string read_file_start(const std::string& path, std::size_t count);
// The attribute bits of the entry `path` names; nothing for a name with wildcards or none.
std::optional<std::uint8_t> file_attributes(const std::string& path);
// Removes exactly the named file; the system's error on failure (ENOENT when there was none).
file_error delete_file(const std::string& path);
// Renames exactly the entry `from` to `to`, never over an entry that stands
// there; the system's error when it cannot (EEXIST when `to` exists).
file_error rename_without_replacing(const std::string& from, const std::string& to);

std::optional<timespec> read_file_time(const std::string& path);
bool set_file_time(const std::string& path, const timespec& time);

// The local calendar time of a moment, with the time zone's rule for that date.
calendar_time local_time_of(std::time_t when);
// The moment of a local calendar time (file_facts.cpp).
std::time_t time_of_local(const calendar_time& local);
// A moment in the MS-DOS forms of its local time (file_facts.cpp).
dos_date_time dos_date_time_of(std::time_t when);
