// FILETIME and the neutral time forms.
#include "file_time.h"

#include <cstdint>

namespace {

constexpr std::int64_t ticks_per_second = 10000000;
constexpr std::int64_t seconds_from_1601_to_1970 = 11644473600;

std::int64_t ticks(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

FILETIME from_ticks(std::int64_t count) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(count) & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(count) >> 32);
    return time;
}

}  // namespace

timespec timespec_from_filetime(const FILETIME& time) {
    const std::int64_t count = ticks(time) - seconds_from_1601_to_1970 * ticks_per_second;
    std::int64_t seconds = count / ticks_per_second;
    std::int64_t rest = count % ticks_per_second;
    if (rest < 0) {
        rest += ticks_per_second;
        --seconds;
    }
    timespec result;
    result.tv_sec = static_cast<std::time_t>(seconds);
    result.tv_nsec = static_cast<long>(rest * 100);
    return result;
}

FILETIME filetime_from_timespec(const timespec& time) {
    return from_ticks((static_cast<std::int64_t>(time.tv_sec) + seconds_from_1601_to_1970) * ticks_per_second +
                      time.tv_nsec / 100);
}

FILETIME filetime_from_time(std::time_t time) { return filetime_from_timespec(timespec{time, 0}); }

calendar_time local_time_of_filetime(const FILETIME& time) {
    SYSTEMTIME utc, local;
    if (!FileTimeToSystemTime(&time, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
        return calendar_time{};
    }
    return calendar_time{local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
}
