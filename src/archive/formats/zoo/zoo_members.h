// The walk over a ZOO archive's directory entries along their chain, and
// the reading of one member's bytes bounded to max_description_size with
// its CRC-16 checked.
#pragma once

#include "description_lookup.h"
#include "member_walk.h"
#include "zoo_header.h"

namespace zoo {

// Gives each entry of the chain, deleted ones too, to `visit` in order.
formats::walk_result walk_members(const formats::byte_source& archive, const formats::member_visitor<entry>& visit);

// The member's bytes as a lookup: found with its bytes, or why they cannot be read.
formats::description_lookup read_member(const formats::byte_source& archive, const entry& member);

}  // namespace zoo
