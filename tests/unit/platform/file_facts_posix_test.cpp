// The MS-DOS date and time of a moment, in the local time zone, on POSIX.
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

}  // namespace
