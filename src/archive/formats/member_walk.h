// The one shape of a reader's walk over an archive's members: each member
// in archive order is given to a visitor, which tells the walk to go on or
// to stop; the walk ends at the archive's end, at the visitor's word, or
// where the archive breaks, and says which. Every reader's description is
// its walk stopped at the first member that its rule takes for FILE_ID.DIZ.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "description_lookup.h"

namespace formats {

enum class walk_step { go_on, stop };

enum class walk_end {
    not_this_format,  // the bytes open no archive of the walk's format
    complete,         // the archive's end reached (its end mark, the file's end, padding)
    stopped,          // the visitor said stop
    damaged,          // the archive breaks before its end: `damage` says how
};

struct walk_result {
    walk_end end = walk_end::not_this_format;
    std::string damage;
};

inline walk_result walk_ended(walk_end end) { return {end, {}}; }
inline walk_result walk_damaged(std::string how) { return {walk_end::damaged, std::move(how)}; }

template <typename member>
using member_visitor = std::function<walk_step(const member&)>;

// The description from a walk: the first member `is_description` takes,
// read by `read`; else absent, or archive_damaged when the walk broke off.
template <typename member, typename walk_function, typename rule, typename reader>
description_lookup first_description(walk_function walk, rule is_description, reader read) {
    std::optional<member> wanted;
    const walk_result walked = walk([&](const member& candidate) {
        if (!is_description(candidate)) return walk_step::go_on;
        wanted = candidate;
        return walk_step::stop;
    });
    if (wanted) return read(*wanted);
    if (walked.end == walk_end::damaged) return lookup_with_status(lookup_status::archive_damaged, walked.damage);
    return lookup_with_status(lookup_status::absent);
}

}  // namespace formats
