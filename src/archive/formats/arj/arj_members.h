// The walk over an ARJ archive's member headers, from the main header to
// the header that closes the archive, and the reading of one member's bytes
// bounded to max_description_size with its CRC-32 checked.
#pragma once

#include "arj_header.h"
#include "description_lookup.h"
#include "member_walk.h"

namespace arj {

struct member {
    header fields;
    bool header_intact = true;  // false: the header's CRC does not hold (then the walk ends)
};

// Gives each member header after the main one to `visit` in order; a header
// whose CRC does not hold is given too, and the walk ends there, damaged.
formats::walk_result walk_members(const formats::byte_source& archive, const formats::member_visitor<member>& visit);

// The member's bytes as a lookup: found with its bytes, or why they cannot be read.
formats::description_lookup read_member(const formats::byte_source& archive, const member& entry);

}  // namespace arj
