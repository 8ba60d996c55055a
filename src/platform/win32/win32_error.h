// Win32 error codes as the C library's error numbers, so that the neutral
// code tells errors alike on every platform (ENOENT, EACCES), each kept
// beside the Win32 code it came from, whose text Windows gives in its own
// words (FormatMessage): error_text. Windows only.
#pragma once

#include <windows.h>

#include "file_io.h"

// The error number for a Win32 error code; EIO for one without a closer match.
int errno_from_win32(DWORD code);
// GetLastError() as a file_error, with errno set to it.
file_error last_file_error();
// A Win32 error code as a file_error.
file_error win32_file_error(DWORD code);
// The Win32 code whose text stands for an error number that no Win32 code
// came with (the first of the table's that maps to it); 0 for none.
DWORD win32_code_for(int number);
// Windows' own text for a Win32 error code, UTF-8, without its line end;
// empty when Windows has none.
std::string windows_error_text(DWORD code);
