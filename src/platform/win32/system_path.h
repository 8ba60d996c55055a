// Paths at the Win32 boundary. Text inside the programs is UTF-8; the file
// API takes UTF-16, and every path given to it is a full path with the
// prefix \\?\ so that a found name such as nul.txt or aux.zip is the file,
// never the device, and no length limit of the API applies. Windows only.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "dos_path.h"

std::wstring utf8_to_wide(std::string_view text);
std::string wide_to_utf8(std::wstring_view text);

// The current drive and those of the drives in `drives` (a mask, bit 0 for
// A:) that exist, each with its current directory; paths up to `max_length`.
drive_environment system_drive_environment(DWORD drives, std::size_t max_length);

// Whether `name` holds a character that no Windows name holds, though wine
// shows Unix names with them; U+FFFD stands for bytes of a Unix name that are not UTF-8.
bool has_forbidden_character(std::wstring_view name);

// `path` as the file API takes it: its full path, \\?\-prefixed (\\?\UNC\ for
// a network path). A component with a character that Windows forbids in
// names (which only wine shows, from Unix names) is replaced by the entry's
// short name where it has one. A path whose full path cannot be formed is
// handed over as it is, for the system to refuse.
std::wstring system_path(const std::string& path);

// The attributes of the entry `path` names, INVALID_FILE_ATTRIBUTES for none.
DWORD attributes_of(const std::string& path);
// What Windows keeps of the MS-DOS attribute bits.
constexpr DWORD dos_attribute_bits = 0x3F;
