// MS-DOS dates and times: a local calendar time packed into the two 16-bit
// words that directory entries and ZIP members keep, and unpacked again.
// Pure: which local time a moment is, the platform says.
#pragma once

#include <cstdint>

// A local calendar time: the year in full, the month 1-12, the day 1-31.
struct calendar_time {
    int year = 1980;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

struct dos_date_time {
    std::uint16_t date = 0;
    std::uint16_t time = 0;
};

// The MS-DOS forms, held to 1980-01-01 .. 2107-12-31 23:59:58 (seconds halved).
dos_date_time pack_dos_date_time(const calendar_time& local);
// The calendar time that the MS-DOS forms give (seconds in steps of two).
calendar_time unpack_dos_date_time(dos_date_time packed);
