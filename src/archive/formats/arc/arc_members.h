// The walk over an ARC archive's member headers, from the first to the end
// mark (or the file's end, or padding), and the reading of one member's
// bytes bounded to max_description_size with its CRC-16 checked.
#pragma once

#include <cstdint>

#include "arc_header.h"
#include "description_lookup.h"
#include "member_walk.h"

namespace arc {

struct member {
    header fields;
    std::uint64_t data_offset = 0;
};

// Gives each member header to `visit` in order, information entries and
// subdirectories too (ARC 6); a member whose data run past the file's end
// is given, and the walk ends there, damaged.
formats::walk_result walk_members(const formats::byte_source& archive, const formats::member_visitor<member>& visit);

// The member's bytes as a lookup: found with its bytes, or why they cannot be read.
formats::description_lookup read_member(const formats::byte_source& archive, const member& entry);

}  // namespace arc
