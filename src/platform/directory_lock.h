// An exclusive advisory lock that stands for the current directory, so that
// programs started in the same directory take turns with the working file
// they keep there. One implementation per platform (posix/ and win32/directory_lock.cpp).
#pragma once

#include <cstdint>
#include <functional>

class directory_lock {
public:
    directory_lock() = default;
    explicit directory_lock(std::intptr_t handle) : handle_(handle) {}
    ~directory_lock();
    directory_lock(directory_lock&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
    directory_lock& operator=(directory_lock&&) = delete;
    directory_lock(const directory_lock&) = delete;
    directory_lock& operator=(const directory_lock&) = delete;
    bool held() const { return handle_ >= 0; }

private:
    std::intptr_t handle_ = -1;  // the platform's handle on the directory, -1 for none
};

// Takes the lock of the current directory and holds it for the object's life
// (or the program's). When another program holds it, `on_wait` is called once
// and the call waits for it. Where the file system has no such locks, the
// result holds none and the program goes on without.
directory_lock lock_current_directory(const std::function<void()>& on_wait);

// Says once on standard error that the program waits for another run in the
// current directory: what the programs give lock_current_directory.
void say_waiting_for_directory();
