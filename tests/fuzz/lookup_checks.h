// What the fuzz targets of the format readers check of every lookup, and the
// time hook they give the readers.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "description_lookup.h"

// Any date will do: the targets look at the text and the status.
inline bool dos_time_stub(std::int64_t, std::uint16_t& date, std::uint16_t& time) {
    date = 1;
    time = 1;
    return true;
}

// A description found is never larger than the bound, and one not found carries no text.
inline void check_lookup(const description_lookup& lookup, std::size_t bound) {
    if (lookup.status == lookup_status::found && lookup.text.size() > bound) std::abort();
    if (lookup.status != lookup_status::found && !lookup.text.empty()) std::abort();
}
