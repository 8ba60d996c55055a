// Win32 error codes as the C library's error numbers, so that the neutral
// code tells errors alike on every platform (ENOENT, EACCES), each kept
// beside the Win32 code it came from, whose text Windows gives in its own
// words (FormatMessage): error_text. Windows only.
#pragma once

#include <windows.h>

#include "file_io.h"

// GetLastError() as a file_error, with errno set to it.
file_error last_file_error();
