// The platforms' common part of the file facts: local times both ways, on the C library's mktime.
#include "file_facts.h"

std::time_t time_of_local(const calendar_time& local) {
    std::tm fields{};
    fields.tm_year = local.year - 1900;
    fields.tm_mon = local.month - 1;
    fields.tm_mday = local.day;
    fields.tm_hour = local.hour;
    fields.tm_min = local.minute;
    fields.tm_sec = local.second;
    fields.tm_isdst = -1;
    return std::mktime(&fields);
}

dos_date_time dos_date_time_of(std::time_t when) { return pack_dos_date_time(local_time_of(when)); }
