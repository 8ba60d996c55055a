// Windows file times as timespec and in the MS-DOS forms.
#include "file_time.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "directory_lock.h"
#include "directory_search.h"
#include "file_facts.h"
#include "file_io.h"
#include "file_replacement.h"
#include "path_lookup.h"
#include "system_path.h"
#include "temp_dir.h"

namespace {

TEST(FileTime, ConvertsToTimespecAndBack) {
    // Zero, an ordinary moment, one 100 ns before 1970, and one past the range of signed 32-bit
    // seconds. The nanoseconds are multiples of 100, the step of a FILETIME; others could not come
    // back unchanged. In {-1, 999999900} the seconds are rounded down so that the nanoseconds stay
    // positive.
    const timespec cases[] = {{0, 0}, {768227696, 123456700}, {-1, 999999900}, {4102444800, 100}};
    for (const timespec& when : cases) {
        const timespec back = timespec_from_filetime(filetime_from_timespec(when));
        EXPECT_EQ(back.tv_sec, when.tv_sec);
        EXPECT_EQ(back.tv_nsec, when.tv_nsec);
    }
    FILETIME epoch = filetime_from_time(0);
    // A FILETIME counts from 1601, which lies 11644473600 seconds before 1970; times 10000000
    // steps a second, that is this number.
    EXPECT_EQ((static_cast<std::uint64_t>(epoch.dwHighDateTime) << 32) | epoch.dwLowDateTime, 116444736000000000ull);
}

// The tests run with TZ=UTC (set by CTest), which wine follows.
TEST(FileTime, GivesTheMsDosFormsHeldToTheirRange) {
    const dos_date_time may_1994 = pack_dos_date_time(local_time_of_filetime(filetime_from_time(768227696)));  // 1994-05-06 12:34:56
    // (1994 - 1980) << 9 is 0x1C00, month 5 << 5 is 0xA0, and day 6 completes 0x1CA6.
    EXPECT_EQ(may_1994.date, 0x1CA6);
    // 12 << 11 is 0x6000, 34 << 5 is 0x440, and 56 seconds are stored halved as 28, 0x1C.
    EXPECT_EQ(may_1994.time, 0x645C);
    const dos_date_time odd = dos_date_time_of(768227697);  // an odd second rounds down
    EXPECT_EQ(odd.time, 0x645C);
    EXPECT_EQ(dos_date_time_of(0).date, (1 << 5) | 1);
    EXPECT_EQ(dos_date_time_of(0).time, 0);
    // This moment falls in 2128, past the last year the seven bits can hold, 1980 + 127 = 2107.
    // The result stops at the last moment of that year, 23:59:58, the seconds being 29 * 2.
    const dos_date_time late = dos_date_time_of(static_cast<std::time_t>(5000000000LL));
    EXPECT_EQ(late.date, (127 << 9) | (12 << 5) | 31);
    EXPECT_EQ(late.time, (23 << 11) | (59 << 5) | 29);
}

}  // namespace
