/*
 * Checks that a calendar time packs into the two 16-bit MS-DOS words and back, and that times
 * outside their range are held to the nearest end.
 */
#include "dos_time.h"

#include <gtest/gtest.h>

namespace {

TEST(DosTime, PacksAndUnpacksTheTwoWords) {
    const calendar_time may_1994{1994, 5, 6, 12, 34, 56};
    const dos_date_time packed = pack_dos_date_time(may_1994);
    // Date: (1994 - 1980) << 9 | 5 << 5 | 6 = 0x1CA6. Time: 12 << 11 | 34 << 5 | 56 / 2 = 0x645C.
    EXPECT_EQ(packed.date, 0x1CA6);
    EXPECT_EQ(packed.time, 0x645C);
    const calendar_time back = unpack_dos_date_time(packed);
    EXPECT_EQ(back.year, 1994);
    EXPECT_EQ(back.month, 5);
    EXPECT_EQ(back.day, 6);
    EXPECT_EQ(back.hour, 12);
    EXPECT_EQ(back.minute, 34);
    EXPECT_EQ(back.second, 56);
    // Seconds in steps of two: an odd one is rounded down.
    EXPECT_EQ(pack_dos_date_time({1994, 5, 6, 12, 34, 57}).time, 0x645C);
}

TEST(DosTime, HoldsTimesToWhatMsDosCanStore) {
    EXPECT_EQ(pack_dos_date_time({1979, 12, 31, 23, 59, 58}).date, (1 << 5) | 1);
    EXPECT_EQ(pack_dos_date_time({1979, 12, 31, 23, 59, 58}).time, 0);
    // The year field ends at 127, or 2107, so 2150 becomes 2107-12-31 23:59:58, with the seconds
    // stored as 29.
    const dos_date_time late = pack_dos_date_time({2150, 1, 1, 0, 0, 0});
    EXPECT_EQ(late.date, (127 << 9) | (12 << 5) | 31);
    EXPECT_EQ(late.time, (23 << 11) | (59 << 5) | 29);
    EXPECT_EQ(unpack_dos_date_time(late).year, 2107);
}

}  // namespace
