// File times on Windows: FILETIME (100 ns steps since 1601, UTC) in the
// neutral forms, struct timespec and the MS-DOS local date and time. Windows only.
#pragma once

#include <windows.h>

#include <ctime>

#include "file_services.h"

timespec timespec_from_filetime(const FILETIME& time);
FILETIME filetime_from_timespec(const timespec& time);
FILETIME filetime_from_time(std::time_t time);

// The MS-DOS form of the local time at `time`, with the time zone's bias for
// that date (daylight saving time as it was then, as localtime gives it),
// held to 1980-01-01 .. 2107-12-31 23:59:58.
dos_date_time dos_date_time_from_filetime(const FILETIME& time);
