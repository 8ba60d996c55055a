// The platforms' common part of the file facts: local times both ways. The
// way back from a local time is found from the zone's offsets as
// local_time_of gives them, which the C library reads once: its mktime looks
// at the zone's file again at every call (a system call for each archive).
#include "file_facts.h"

#include <cstdint>

namespace {

constexpr std::int64_t seconds_a_day = 86400;

// The seconds from 1970-01-01 00:00:00 to the calendar time read as if it
// were UTC (days from the civil date, by the proleptic Gregorian calendar).
std::int64_t seconds_as_if_utc(const calendar_time& time) {
    const std::int64_t year = time.year - (time.month <= 2 ? 1 : 0);
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t year_of_era = year - era * 400;
    const std::int64_t day_of_year = (153 * (time.month + (time.month > 2 ? -3 : 9)) + 2) / 5 + time.day - 1;
    const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    const std::int64_t days = era * 146097 + day_of_era - 719468;
    return days * seconds_a_day + time.hour * 3600 + time.minute * 60 + time.second;
}

// The zone's offset from UTC at `moment`, in seconds.
std::int64_t offset_at(std::int64_t moment) {
    return seconds_as_if_utc(local_time_of(static_cast<std::time_t>(moment))) - moment;
}

}  // namespace

std::time_t time_of_local(const calendar_time& local) {
    const std::int64_t wanted = seconds_as_if_utc(local);
    // The offsets a day either side: where they differ, a change of the
    // offset lies between, and the local time may stand for two moments.
    const std::int64_t before = offset_at(wanted - seconds_a_day);
    const std::int64_t after = offset_at(wanted + seconds_a_day);
    // The earlier moment that shows it, as mktime takes it (the larger offset first).
    for (const std::int64_t offset : {before > after ? before : after, before > after ? after : before}) {
        if (offset_at(wanted - offset) == offset) return static_cast<std::time_t>(wanted - offset);
    }
    // A local time that the change leaves out (spring's): read with the offset before it.
    return static_cast<std::time_t>(wanted - before);
}

dos_date_time dos_date_time_of(std::time_t when) { return pack_dos_date_time(local_time_of(when)); }
