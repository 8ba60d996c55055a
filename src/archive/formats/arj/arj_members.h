// The walk over an ARJ archive's member headers, from the main header to
// the header that closes the archive, and the reading of one member's bytes
// bounded to max_description_size with its CRC-32 checked.
#pragma once

#include <functional>
#include <string>

#include "arj_header.h"
#include "description_lookup.h"

namespace arj {

struct member {
    header fields;
    bool header_intact = true;  // false: the header's CRC does not hold (then the walk ends)
};

enum class walk_end {
    not_arj,    // no main header
    complete,   // the closing header reached
    stopped,    // the visitor asked to stop
    damaged,    // the headers break off before the closing one: `damage` says how
};

struct walk_result {
    walk_end end = walk_end::not_arj;
    std::string damage;
};

// Gives each member header after the main one to `visit` in order, while it returns true.
walk_result walk_members(const byte_source& archive, const std::function<bool(const member&)>& visit);

// The member's bytes as a lookup: found with its bytes and time, or why they cannot be read.
description_lookup read_member(const byte_source& archive, const member& entry);

}  // namespace arj
