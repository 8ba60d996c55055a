// A member's time as ARJ keeps it, in the MS-DOS form: most hosts store
// that form (the date in the high 16 bits), Unix and NeXT hosts store
// seconds since 1970, which are turned into the MS-DOS form in UTC.
#pragma once

#include <cstdint>

namespace arj {

struct dos_stamp {
    std::uint16_t date = 0;
    std::uint16_t time = 0;
};

dos_stamp member_dos_stamp(std::uint8_t host_os, std::uint32_t timestamp);

// Seconds since 1970 (UTC) in the MS-DOS form; times before 1980 give 1980-01-01 00:00.
dos_stamp dos_stamp_of_unix_time(std::uint32_t seconds);

}  // namespace arj
