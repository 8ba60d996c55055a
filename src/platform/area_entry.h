// What stands under a name in a directory that others may write (an area):
// its facts (entry_facts, file_io.h), read without following it; the checks a caller composes before
// it believes it; and the directory and its files opened by plain name, never
// through a link, never blocking on a FIFO or a device. The recovery of the
// replacements and the run's own files (own_file.h) are built on it. One
// implementation per platform (posix/ and win32/area_entry.cpp) beside the
// common part (area_entry.cpp).
//
// Invariants:
//  E1. Facts are those of the entry itself: a link (on Windows, a reparse
//      point of any kind) is a link, never its target; reading them opens
//      nothing for its data (POSIX: nothing at all; Windows: the entry as
//      itself, for its attributes and owner).
//  E2. An area_file holds a handle only on a regular file: its facts say so
//      before it is opened, and again on the open handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "file_io.h"
#include "file_lock.h"

// The facts of the entry `path` names (E1); nothing when none stands there
// or they cannot be read. area_directory::look reads them by directory and name.
std::optional<entry_facts> entry_facts_of(const std::string& path);
// The facts of a file this layer has open as `native_handle` (area_file, own_file, input_file).
std::optional<entry_facts> facts_of_open(std::intptr_t native_handle);
// The identity alone of a file this layer has open as `native_handle` (input_file, output_file).
file_key key_of_open(std::intptr_t native_handle);

// The checks made of an entry before it is believed. Each caller composes
// those it asks, in its own order, each with its own reason (entry_rule).
using entry_check = bool (*)(const entry_facts& facts);
inline bool not_a_link(const entry_facts& facts) { return facts.kind != entry_kind::link; }
inline bool regular_file(const entry_facts& facts) { return facts.regular; }
inline bool single_link(const entry_facts& facts) { return facts.links == 1; }
inline bool users_own_file(const entry_facts& facts) { return facts.users_own; }
inline bool private_file(const entry_facts& facts) { return facts.private_mode; }

// A check, and what the caller says of an entry that fails it.
template <typename Reason>
struct entry_rule {
    entry_check passes;
    Reason refusal;
};
// The refusal of the first of `rules` that `facts` fails; Reason{} (none,
// nullptr) when it passes them all.
template <typename Reason, std::size_t count>
Reason first_refusal(const entry_facts& facts, const entry_rule<Reason> (&rules)[count]) {
    for (const entry_rule<Reason>& rule : rules) {
        if (!rule.passes(facts)) return rule.refusal;
    }
    return Reason{};
}

class area_directory {
public:
    area_directory() = default;
    ~area_directory();
    area_directory(const area_directory&) = delete;
    area_directory& operator=(const area_directory&) = delete;

    file_error open(const std::string& path);
    const std::string& path() const { return path_; }
    const file_key& key() const { return key_; }
    // What `name` (a plain name of this directory) is (E1); an error when there is none.
    file_error look(const std::string& name, entry_facts& facts) const;
    // Removes `name` when it still is the file `key`.
    file_error remove(const std::string& name, const file_key& key) const;
    // Puts the directory's entries on the storage device.
    file_error flush() const;
    std::intptr_t native_handle() const { return handle_; }

private:
    std::intptr_t handle_ = -1;
    std::string path_;
    file_key key_;
};

class area_file {
public:
    area_file() = default;
    ~area_file();
    area_file(const area_file&) = delete;
    area_file& operator=(const area_file&) = delete;

    // Opens `name` of `directory` when it is a regular file (E2); for
    // writing when `write`.
    file_error open(const area_directory& directory, const std::string& name, bool write);
    const entry_facts& facts() const { return facts_; }
    file_error read_at(std::uint64_t offset, void* data, std::size_t size) const;
    file_error write_at(std::uint64_t offset, const void* data, std::size_t size);
    file_error truncate(std::uint64_t size);
    file_error set_modification_time(const timespec& time);
    file_error flush();
    // The file's lock (the one file_lock takes): false when another holds it
    // and `wait` is not asked, or when it cannot be had.
    bool lock(lock_mode mode, bool wait);
    void close();

private:
    // The platform's: opens the name as itself (area_entry.cpp the rest).
    file_error open_handle(const area_directory& directory, const std::string& name, bool write);

    std::intptr_t handle_ = -1;
    entry_facts facts_;
};
