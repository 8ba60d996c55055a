// MS-DOS date and time packing.
#include "dos_time.h"

namespace {

constexpr int first_year = 1980;
constexpr int last_year = 2107;
constexpr dos_date_time earliest = {(1 << 5) | 1, 0};
constexpr dos_date_time latest = {static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31),
                                  static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29)};

}  // namespace

dos_date_time pack_dos_date_time(const calendar_time& local) {
    if (local.year < first_year) return earliest;
    if (local.year > last_year) return latest;
    dos_date_time packed;
    packed.date = static_cast<std::uint16_t>(((local.year - first_year) << 9) | (local.month << 5) | local.day);
    packed.time = static_cast<std::uint16_t>((local.hour << 11) | (local.minute << 5) | (local.second / 2));
    return packed;
}

calendar_time unpack_dos_date_time(dos_date_time packed) {
    calendar_time local;
    local.year = (packed.date >> 9) + first_year;
    local.month = (packed.date >> 5) & 0x0F;
    local.day = packed.date & 0x1F;
    local.hour = packed.time >> 11;
    local.minute = (packed.time >> 5) & 0x3F;
    local.second = (packed.time & 0x1F) * 2;
    return local;
}
