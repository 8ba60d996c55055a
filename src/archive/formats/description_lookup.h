// What a format reader tells of an archive's description member: the
// member's text, decoded and checked, or that there is none, or why the one
// there cannot be read. Shared by the readers of every format.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "byte_source.h"
#include "description_member.h"
#include "format_texts.h"

namespace formats {

enum class lookup_status {
    found,       // `text` holds the member's bytes, their check verified
    absent,      // no such member (or no archive of this format after all)
    unreadable,  // a member that is there but cannot be read: `reason` says why
    archive_damaged,  // the archive's structure breaks before its member list ends, with no
                      // description member before the break: `reason` says how it breaks
};

struct description_lookup {
    lookup_status status = lookup_status::absent;
    byte_vector text;
    std::string reason;  // for unreadable and damaged: our own words, code page 437 (format_texts.h)
};

// A lookup that ends with `status` and, for the unreadable and damaged ones, why.
inline description_lookup lookup_with_status(lookup_status status, std::string reason = {}) {
    description_lookup lookup;
    lookup.status = status;
    lookup.reason = std::move(reason);
    return lookup;
}

inline description_lookup unreadable_lookup(std::string reason) {
    return lookup_with_status(lookup_status::unreadable, std::move(reason));
}

// The member's bytes, found.
inline description_lookup found_lookup(byte_vector text) {
    description_lookup lookup;
    lookup.status = lookup_status::found;
    lookup.text = std::move(text);
    return lookup;
}

// A packed description member this much over the largest description is refused unread.
constexpr std::uint64_t max_packed_description_size = 2 * std::uint64_t{max_description_size};

}  // namespace formats
