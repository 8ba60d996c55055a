// Win32 error codes as the C library's error numbers, so that the neutral
// code tells and shows errors alike on every platform ("No such file or
// directory", as the MS-DOS C library gave them). Windows only.
#pragma once

#include <windows.h>

#include "file_io.h"

// The error number for a Win32 error code; EIO for one without a closer match.
int errno_from_win32(DWORD code);
// GetLastError() as a file_error, with errno set to it.
file_error last_file_error();
