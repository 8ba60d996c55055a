// The platforms' common part of the run's own files.
#include "own_file.h"

#include <cerrno>

file_error name_taken_error(const std::string& path) {
    const std::optional<entry_facts> found = entry_facts_of(path);
    if (!found) return {};
    return found->kind == entry_kind::directory ? directory_as_file_error() : file_error{EEXIST};
}

own_file::~own_file() { close(); }

bool own_file::named_by(const std::string& path) const {
    const std::optional<entry_facts> found = entry_facts_of(path);
    return key_ && found && found->kind == entry_kind::regular && found->key == *key_;
}

own_file_refusal refusal_for(const entry_facts& found) {
    if (found.kind == entry_kind::link) return own_file_refusal::link;
    if (found.kind != entry_kind::regular) return own_file_refusal::not_regular;
    if (found.links != 1) return own_file_refusal::other_links;
    if (!found.users_own) return own_file_refusal::not_users;
    return own_file_refusal::none;
}

own_file_refusal refusal_when_unopened(file_error error, const std::string& path) {
    if (error.code == ENOENT) return own_file_refusal::missing;
    const std::optional<entry_facts> found = entry_facts_of(path);
    if (found && (found->kind == entry_kind::link || found->kind != entry_kind::regular)) return refusal_for(*found);
    return own_file_refusal::unreadable;
}
