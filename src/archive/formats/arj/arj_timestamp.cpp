// The MS-DOS form of a member's time, by the civil calendar from a count of days.
#include "arj_timestamp.h"

#include "arj_header.h"

namespace arj {
namespace {

constexpr std::uint32_t seconds_per_day = 86400;
constexpr int first_dos_year = 1980;

struct civil_date {
    int year;
    unsigned month;
    unsigned day;
};

// The date `days` after 1970-01-01, in the proleptic Gregorian calendar.
civil_date civil_from_days(long days) {
    days += 719468;  // from 0000-03-01
    const long era = days / 146097;
    const unsigned day_of_era = static_cast<unsigned>(days - era * 146097);
    const unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const unsigned shifted_month = (5 * day_of_year + 2) / 153;  // March is 0
    const unsigned day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
    const unsigned month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    const int year = static_cast<int>(year_of_era + era * 400) + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

}  // namespace

dos_stamp dos_stamp_of_unix_time(std::uint32_t seconds) {
    const civil_date date = civil_from_days(static_cast<long>(seconds / seconds_per_day));
    if (date.year < first_dos_year) return {(0 << 9) | (1 << 5) | 1, 0};
    const std::uint32_t of_day = seconds % seconds_per_day;
    dos_stamp stamp;
    stamp.date = static_cast<std::uint16_t>(((date.year - first_dos_year) << 9) | (date.month << 5) | date.day);
    stamp.time = static_cast<std::uint16_t>(((of_day / 3600) << 11) | ((of_day / 60 % 60) << 5) | (of_day % 60 / 2));
    return stamp;
}

dos_stamp member_dos_stamp(std::uint8_t host_os, std::uint32_t timestamp) {
    if (host_os == host_unix || host_os == host_next) return dos_stamp_of_unix_time(timestamp);
    return {static_cast<std::uint16_t>(timestamp >> 16), static_cast<std::uint16_t>(timestamp & 0xFFFF)};
}

}  // namespace arj
