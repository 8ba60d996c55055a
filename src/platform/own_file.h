// A file that a run keeps for itself under a fixed name in a directory that
// others may write too: made only where no entry of that name stands, never
// through a link, for the user alone; written, dated and read through its own
// handle; found again by name only without following a link, as a regular
// file of one link that belongs to the running user (the facts and checks of
// area_entry.h). One implementation per platform (posix/ and
// win32/own_file.cpp) beside the common part (own_file.cpp).
//
// Invariants:
//  1. create() never opens, truncates or follows what stands at the name: it
//     makes a new file or fails (EEXIST; EISDIR on POSIX and EACCES on
//     Windows when the name is a directory, as opening one as a file says).
//  2. open_checked() never follows a link, never blocks (a FIFO), and keeps a
//     handle only on a regular file of one link that is the running user's.
//  3. Nothing is read or written but through the handle that 1 or 2 gave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "area_entry.h"
#include "file_io.h"

// What own_file::create would meet at `path`: no error when no entry stands
// there, else the error it would give (invariant 1).
file_error name_taken_error(const std::string& path);
// The platform's error for a directory opened as a file: EISDIR on POSIX,
// EACCES on Windows (as the MS-DOS C library gave it).
file_error directory_as_file_error();

// Why a file found under the name is not taken (open_checked).
enum class own_file_refusal { none, missing, link, not_regular, other_links, not_users, unreadable };

class own_file {
public:
    own_file() = default;
    ~own_file();
    own_file(const own_file&) = delete;
    own_file& operator=(const own_file&) = delete;

    // Makes the file `path` anew, empty, for the user alone (invariant 1).
    file_error create(const std::string& path);
    // Opens the file `path` for reading, and writing too when `writable`
    // (invariant 2); on a refusal the error is EPERM and `refusal` says why.
    file_error open_checked(const std::string& path, own_file_refusal& refusal, bool writable = false);
    // Replaces the whole content with `size` bytes (cut at their end when the
    // file was longer, or its length is not known: one found, not made).
    file_error write_all(const void* data, std::size_t size);
    // Reads the content from its start: all of it when it holds at most
    // `most` bytes (`whole` true), else its first `most` + 1 (`whole` false).
    // Its length and date are asked of the system only where this object
    // does not know them: a file found, or let to other programs since.
    file_error read_all(std::string& data, std::size_t most, bool& whole) const;
    file_error set_modification_time(std::time_t time);
    std::optional<entry_facts> facts() const;
    std::optional<std::time_t> modification_time() const;
    // Whether `path` names this very file now, not following a link (also
    // after yield_to_other_programs, by the file's device and inode), and
    // with `only_name` whether that is its only link.
    bool named_by(const std::string& path, bool only_name = false) const;
    // The file's device and inode, from its making or opening on.
    const std::optional<file_key>& key() const { return key_; }
    // Locks the file exclusively without waiting; false when another holds it.
    bool try_lock();
    // Lets the handle go where the system lets no other program delete or
    // rename a file that is open (Windows); elsewhere it stays open. Its
    // length and date are not known any more: another program may change them.
    void yield_to_other_programs();
    void close();
    bool is_open() const { return handle_ != -1; }
    // The open handle, for a program started with it as standard input.
    std::intptr_t native_handle() const { return handle_; }

private:
    // The platform's: make a new file at `path` for the user alone, or open
    // what stands there as itself; the handle kept (own_file.cpp the rest).
    file_error create_handle(const std::string& path);
    file_error open_handle(const std::string& path, bool writable);

    std::intptr_t handle_ = -1;
    std::optional<file_key> key_;
    // The length and the date this object last gave the file (create,
    // write_all, set_modification_time), while no other program may have changed them.
    std::optional<std::uint64_t> written_length_;
    std::optional<std::time_t> written_time_;
};
