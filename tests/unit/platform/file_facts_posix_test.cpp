// The MS-DOS date and time of a moment, in the local time zone, and the way
// back from a local time, on POSIX.
#include "file_facts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

TEST(DosDateTime, UsesLocalTimeAndHoldsToTheRange) {
    setenv("TZ", "UTC", 1);
    tzset();
    dos_date_time d = dos_date_time_of(731160000);  // 1993-03-03 12:00:00 UTC
    EXPECT_EQ(d.date, ((1993 - 1980) << 9) | (3 << 5) | 3);
    EXPECT_EQ(d.time, (12 << 11));
    EXPECT_EQ(dos_date_time_of(0).date, (1 << 5) | 1);
    EXPECT_EQ(dos_date_time_of(0).time, 0);
    dos_date_time late = dos_date_time_of(static_cast<std::time_t>(5000000000LL));
    EXPECT_EQ(late.date, (127 << 9) | (12 << 5) | 31);
}

// The way back from a local time, without mktime: the moment whose local
// time it is, as mktime finds it, in a zone with summer time (the rule of
// central Europe, written out so that no zone file is needed), on both sides
// of each change and for dates from 1980 to 2107.
TEST(LocalTime, TimeOfLocalIsMktimesMoment) {
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    int compared = 0;
    for (std::int64_t moment = 315532800; moment < 4354819200LL; moment += 3 * 86400 + 3677) {
        const calendar_time local = local_time_of(static_cast<std::time_t>(moment));
        std::tm fields{};
        fields.tm_year = local.year - 1900;
        fields.tm_mon = local.month - 1;
        fields.tm_mday = local.day;
        fields.tm_hour = local.hour;
        fields.tm_min = local.minute;
        fields.tm_sec = local.second;
        fields.tm_isdst = -1;
        const std::time_t expected = std::mktime(&fields);
        // The hour that autumn's change shows twice is either moment: mktime's choice is its own.
        if (local_time_of(expected).hour != local.hour) continue;
        EXPECT_EQ(time_of_local(local), expected) << local.year << "-" << local.month << "-" << local.day << " "
                                                  << local.hour << ":" << local.minute;
        ++compared;
    }
    EXPECT_GT(compared, 15000);
    const calendar_time summer{1994, 6, 7, 20, 15, 0};
    EXPECT_EQ(time_of_local(summer), 771012900);  // 18:15 UTC
    setenv("TZ", "UTC", 1);
    tzset();
}

}  // namespace
