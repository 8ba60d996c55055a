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

// What names one file on one device, whatever its size or times.
struct file_key {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};
bool operator==(const file_key& a, const file_key& b);
inline bool operator!=(const file_key& a, const file_key& b) { return !(a == b); }

class file_lock {
public:
    file_lock() = default;
    ~file_lock();
    file_lock(file_lock&& other) noexcept;
    file_lock& operator=(file_lock&& other) noexcept;
    file_lock(const file_lock&) = delete;
    file_lock& operator=(const file_lock&) = delete;

    bool held() const { return handle_ != -1; }
    // The file the lock holds.
    const file_key& key() const { return key_; }
    // Lets the lock go before the object's end.
    void release();
    // Called right before the locked file is replaced by another: where the
    // system replaces no file that is open (Windows) the lock goes then, and
    // the replacement checks afterwards that the name still stood for this
    // file; elsewhere the lock follows the old file and is held through.
    void yield_for_replacement();

private:
    friend file_lock lock_file(const std::string&, lock_mode, const std::function<void()>&);
    friend file_lock try_lock_file(const std::string&, lock_mode);
    std::intptr_t handle_ = -1;
    file_key key_;
};

// Locks the regular file that `path` names. When another run holds it,
// `on_wait` is called once and the call waits. Once it holds the lock it
// checks that the path still names the file it locked (a replacement puts
// another file in its place) and locks that one instead when not. Nothing
// held where the file cannot be opened, is no regular file, or the file
// system has no such locks: the caller goes on without.
file_lock lock_file(const std::string& path, lock_mode mode, const std::function<void()>& on_wait);
// The same without waiting: nothing held when another run holds the file.
file_lock try_lock_file(const std::string& path, lock_mode mode);

// The file that `path` names now, if any.
std::optional<file_key> key_of(const std::string& path);

// Locks a file this run is writing (a temporary), exclusively, without waiting.
bool lock_written_file(const output_file& file);
// Locks the file open as `handle` (a handle of this layer's own files), waiting
// when `wait`; false when another holds it and `wait` is not asked, or it cannot be had.
bool lock_open_file(std::intptr_t handle, lock_mode mode, bool wait);
