// The walk over a ZOO archive's directory entries along their chain, and
// the reading of one member's bytes bounded to max_description_size with
// its CRC-16 checked.
#pragma once

#include <functional>
#include <string>

#include "description_lookup.h"
#include "zoo_header.h"

namespace zoo {

enum class walk_end {
    not_zoo,   // no ZOO archive header
    complete,  // the entry that closes the chain reached
    stopped,   // the visitor asked to stop
    damaged,   // the chain breaks off first: `damage` says how
};

struct walk_result {
    walk_end end = walk_end::not_zoo;
    std::string damage;
};

// Gives each entry of the chain, deleted ones too, to `visit` in order, while it returns true.
walk_result walk_entries(const byte_source& archive, const std::function<bool(const entry&)>& visit);

// The member's bytes as a lookup: found with its bytes and time, or why they cannot be read.
description_lookup read_member(const byte_source& archive, const entry& member);

}  // namespace zoo
