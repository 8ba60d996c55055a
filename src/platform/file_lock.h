// Advisory locks on a file itself, which follow it under every name it has
// (its inode): shared while a program reads an archive, exclusive while it
// changes one, and held on a temporary while a run writes it, so that a run
// can tell a temporary in use from one left by a run that was killed. The
// lock never passes to the programs a run starts. One implementation per
// platform (posix/ and win32/file_lock.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "file_io.h"

enum class lock_mode { shared, exclusive };

// The lock on a file that a run reads or changes, taken on the very handle
// through which the run reads it: the file is opened once, and what is known
// of it (its facts) is read from that handle once the lock is held.
class file_lock {
public:
    file_lock() = default;
    ~file_lock();
    file_lock(file_lock&& other) noexcept;
    file_lock& operator=(file_lock&& other) noexcept;
    file_lock(const file_lock&) = delete;
    file_lock& operator=(const file_lock&) = delete;

    // Opens the file `path` names for reading (input_file::open, its facts
    // not read yet); nothing is locked yet. The system's reason when it cannot be opened.
    file_error open(const std::string& path);
    // Locks the file opened. When another run holds it, `on_wait` is called
    // once and the call waits; only a regular file is waited for. Once held,
    // the facts are read from the handle, and where the file was replaced
    // meanwhile (it has no name left, or after a wait the path names another
    // file) the one in its place is opened and locked instead. Nothing held
    // where the file is no regular file or the file system has no such
    // locks: the file stays open, its facts read, and the caller goes on without.
    void lock(lock_mode mode, const std::function<void()>& on_wait);
    // Reads the facts of the file opened without locking it (one that the run
    // which started this one holds, and changes nothing of meanwhile).
    void go_without_lock();
    // Reads the facts of the file opened, and where it is a regular file asks
    // the disk for its last `tail` bytes, ahead of the lock (files_ahead.h).
    void read_ahead(std::uint64_t tail);

    bool held() const { return held_; }
    // The file opened, and locked when held(): is_open() false when it could not be opened (error()).
    const input_file& file() const { return file_; }
    file_error error() const { return error_; }
    // The file the lock holds.
    const file_key& key() const { return file_.facts().key; }
    // Lets the lock go, and the file with it, before the object's end.
    void release();
    // Called right before the locked file is replaced by another: where the
    // system replaces no file that is open (Windows) the lock and the file
    // go then, and the replacement checks afterwards that the name still
    // stood for this file; elsewhere the lock follows the old file and is held through.
    void yield_for_replacement();

private:
    input_file file_;
    std::string path_;
    file_error error_;
    bool held_ = false;
};

// Opens and locks the regular file that `path` names (file_lock::open, then lock).
file_lock lock_file(const std::string& path, lock_mode mode, const std::function<void()>& on_wait);

// What an attempt at a lock without waiting met.
enum class lock_attempt { held, busy, unsupported };
// Tries to lock the file open as `handle` (a handle of this layer's own files) without waiting.
lock_attempt try_lock_open_file(std::intptr_t handle, lock_mode mode);

// The file that `path` names now, if any.
std::optional<file_key> key_of(const std::string& path);

// Locks a file this run is writing (a temporary), exclusively, without waiting.
bool lock_written_file(const output_file& file);
// Locks the file open as `handle` (a handle of this layer's own files), waiting
// when `wait`; false when another holds it and `wait` is not asked, or it cannot be had.
bool lock_open_file(std::intptr_t handle, lock_mode mode, bool wait);
