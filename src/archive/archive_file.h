// An archive in a run's hands: opened once, its lock taken on that same
// handle (file_lock.h), and read, extracted from and replaced through it;
// what is known of it (size, times, owner, links) read once from that handle
// once the lock is held; its ZIP structure read once, for the look for a
// description and the rewrite alike.
//
// Invariants:
//  A1. One handle per archive and run: a hook that ran meanwhile is the one
//      reason to look again (look_again_after_hook), and only a file that
//      took the archive's name meanwhile is opened anew, and locked.
//  A2. What was read of the file (its bytes held, its structure) is read
//      under the lock the run holds, and forgotten when the file is looked
//      at again.
//  A3. An archive locked to be changed (exclusive) of at most 256 KiB is
//      read whole at its first read: the change copies every byte of it
//      anyway, and its members' headers are then at hand without a read each.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "file_lock.h"
#include "zip_reader.h"

class archive_file {
public:
    explicit archive_file(std::string path) : path_(std::move(path)) {}
    archive_file(const archive_file&) = delete;
    archive_file& operator=(const archive_file&) = delete;

    // Opens the archive and takes its lock as `mode` asks, saying once on
    // standard error when it waits for another run. Without a mode it is
    // opened without a lock: the one that the run which started this one
    // holds, which changes nothing of it meanwhile.
    void open(std::optional<lock_mode> mode);
    // The same with the archive as files_ahead opened it ahead (or could
    // not); opened here when nothing was opened ahead for it.
    void take_opened(file_lock opened, std::optional<lock_mode> mode);
    // After a hook ran: the file that the path names now (A1), what was read of it forgotten (A2).
    void look_again_after_hook();

    const std::string& path() const { return path_; }
    bool is_open() const { return lock_.file().is_open(); }
    // Why it could not be opened, when not is_open().
    file_error open_error() const { return lock_.error(); }
    const input_file& file() const { return lock_.file(); }
    const entry_facts& facts() const { return lock_.file().facts(); }
    file_lock& lock() { return lock_; }
    const file_lock& lock() const { return lock_; }

    // The bytes of the open file as the ZIP reader sees them, held once read (A3).
    zip::archive_bytes& bytes();
    // Its ZIP structure, read once (A2).
    const zip::archive_reading& zip_reading();
    // Lets what was read go: an archive of many members is not held twice
    // while its new version is checked and takes its place.
    void forget_reading();

private:
    // Locks the file `lock` holds open as mode_ asks, or reads its facts without a lock.
    void settle(file_lock& lock);

    std::string path_;
    file_lock lock_;
    std::optional<lock_mode> mode_;
    std::unique_ptr<zip::archive_bytes> bytes_;
    std::optional<zip::archive_reading> reading_;
};
