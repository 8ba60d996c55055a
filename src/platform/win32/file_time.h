// File times on Windows: FILETIME (100 ns steps since 1601, UTC) in the
// neutral forms, struct timespec and the local calendar time. Windows only.
#pragma once

#include <windows.h>

#include <ctime>

#include "dos_time.h"

timespec timespec_from_filetime(const FILETIME& time);
FILETIME filetime_from_timespec(const timespec& time);
FILETIME filetime_from_time(std::time_t time);

// The local calendar time at `time`, with the time zone's bias for that date
// (daylight saving time as it was then, as localtime gives it).
calendar_time local_time_of_filetime(const FILETIME& time);
