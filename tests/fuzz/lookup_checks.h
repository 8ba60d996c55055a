// What the fuzz targets of the format readers check of every lookup.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "description_lookup.h"

using namespace formats;

// A description found is never larger than the bound, and one not found carries no text.
inline void check_lookup(const description_lookup& lookup, std::size_t bound) {
    if (lookup.status == lookup_status::found && lookup.text.size() > bound) std::abort();
    if (lookup.status != lookup_status::found && !lookup.text.empty()) std::abort();
}
