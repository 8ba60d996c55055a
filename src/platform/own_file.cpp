// The platforms' common part of the run's own files: what is taken for one
// (invariant 2, the checks of area_entry.h), and the name taken (invariant 1).
#include "own_file.h"

#include <cerrno>

#include "file_lock.h"

namespace {

// Invariant 2, in the order its refusals are told.
constexpr entry_rule<own_file_refusal> own_file_rules[] = {
    {not_a_link, own_file_refusal::link},
    {regular_file, own_file_refusal::not_regular},
    {single_link, own_file_refusal::other_links},
    {users_own_file, own_file_refusal::not_users},
};

// Why `path` could not be opened (the system's `error`), from what stands there.
own_file_refusal refusal_when_unopened(file_error error, const std::string& path) {
    if (error.code == ENOENT) return own_file_refusal::missing;
    const std::optional<entry_facts> found = entry_facts_of(path);
    if (found && !regular_file(*found)) return first_refusal(*found, own_file_rules);
    return own_file_refusal::unreadable;
}

}  // namespace

file_error name_taken_error(const std::string& path) {
    const std::optional<entry_facts> found = entry_facts_of(path);
    if (!found) return {};
    return found->kind == entry_kind::directory ? directory_as_file_error() : file_error{EEXIST};
}

own_file::~own_file() { close(); }

file_error own_file::create(const std::string& path) {
    close();
    key_.reset();
    if (file_error error = create_handle(path)) {
        // A directory there is said as opening it as a file says it.
        if (error.code == EEXIST && name_taken_error(path)) return name_taken_error(path);
        return error;
    }
    if (std::optional<entry_facts> made = facts()) key_ = made->key;
    written_length_ = 0;
    written_time_.reset();
    return {};
}

file_error own_file::open_checked(const std::string& path, own_file_refusal& refusal, bool writable) {
    close();
    key_.reset();
    written_length_.reset();
    written_time_.reset();
    refusal = own_file_refusal::none;
    if (file_error error = open_handle(path, writable)) {
        refusal = refusal_when_unopened(error, path);
        return error;
    }
    const std::optional<entry_facts> found = facts();
    refusal = found ? first_refusal(*found, own_file_rules) : own_file_refusal::unreadable;
    if (refusal != own_file_refusal::none) {
        close();
        return file_error{EPERM};
    }
    key_ = found->key;
    return {};
}

std::optional<entry_facts> own_file::facts() const {
    if (handle_ == -1) return std::nullopt;
    return facts_of_open(handle_);
}

bool own_file::named_by(const std::string& path, bool only_name) const {
    const std::optional<entry_facts> found = entry_facts_of(path);
    return key_ && found && regular_file(*found) && found->key == *key_ && (!only_name || single_link(*found));
}

bool own_file::try_lock() { return lock_open_file(handle_, lock_mode::exclusive, false); }
