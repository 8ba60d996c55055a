// An exclusive advisory lock that stands for the current directory, so that
// programs started in the same directory take turns with the working file
// they keep there. The run that holds it tells the programs it starts (its
// hooks, and what they start) through the environment variable ZTOOLS_RUN:
// its process identifier, the directory's identity and the file it holds
// locked meanwhile, if any. A program that finds the lock held goes on
// without it when that variable names the directory and a process that is
// its ancestor: it runs under the holder, which waits for it, and waiting
// would never end. Any other program waits. One implementation per platform
// (posix/ and win32/directory_lock.cpp) beside the common part (directory_lock.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "file_lock.h"

class directory_lock {
public:
    directory_lock() = default;
    explicit directory_lock(std::intptr_t handle) : handle_(handle) {}
    ~directory_lock();
    directory_lock(directory_lock&& other) noexcept
        : handle_(other.handle_), under_starting_run_(other.under_starting_run_) {
        other.handle_ = -1;
    }
    directory_lock& operator=(directory_lock&&) = delete;
    directory_lock(const directory_lock&) = delete;
    directory_lock& operator=(const directory_lock&) = delete;
    bool held() const { return handle_ >= 0; }
    // The lock is held by the run that started this program, which goes on under it.
    bool under_starting_run() const { return under_starting_run_; }
    static directory_lock held_by_starting_run() {
        directory_lock lock;
        lock.under_starting_run_ = true;
        return lock;
    }

private:
    std::intptr_t handle_ = -1;  // the platform's handle on the directory, -1 for none
    bool under_starting_run_ = false;
};

// Takes the lock of the current directory and holds it for the object's life
// (or the program's), and tells the programs started from then on. When
// another program holds it, `on_wait` is called once and the call waits for
// it, unless that program started this one (the result says so, holding
// nothing). Where the file system has no such locks, the result holds none
// and the program goes on without.
directory_lock lock_current_directory(const std::function<void()>& on_wait);

// Says once on standard error that the program waits for another run in the
// current directory: what the programs give lock_current_directory.
void say_waiting_for_directory();

// The identity of the current directory.
std::optional<file_key> current_directory_key();

// What the run that started this program holds, as ZTOOLS_RUN tells it,
// believed only when that run is an ancestor of this process.
struct starting_run {
    std::optional<file_key> directory;  // whose lock it holds
    std::optional<file_key> file;       // the file it holds locked meanwhile
};
std::optional<starting_run> starting_run_of_this_program();

// Tells the programs this run starts from now on that it holds the current
// directory's lock (`directory`) and, when given, the lock of the file `held`.
void tell_started_programs(const file_key& directory, const std::optional<file_key>& held);
