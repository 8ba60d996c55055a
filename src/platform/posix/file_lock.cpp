// File locks on POSIX: flock(2) on a descriptor of the file's own, closed on
// exec so that hooks and archivers never hold a lock beyond the run.
#include "file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "whole_io.h"

namespace {

file_key key_of_stat(const struct stat& info) {
    return file_key{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// An open descriptor on the regular file `path` names, or -1.
int open_regular(const std::string& path, file_key& key) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    key = key_of_stat(info);
    return fd;
}

}  // namespace


void file_lock::release() {
    if (handle_ != -1) close(static_cast<int>(handle_));
    handle_ = -1;
}

void file_lock::yield_for_replacement() {}

std::optional<file_key> key_of(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return key_of_stat(info);
}

file_lock lock_file(const std::string& path, lock_mode mode, const std::function<void()>& on_wait) {
    const int operation = mode == lock_mode::shared ? LOCK_SH : LOCK_EX;
    bool said = false;
    for (;;) {
        file_lock lock;
        const int fd = open_regular(path, lock.key_);
        if (fd < 0) return lock;
        lock.handle_ = fd;
        if (flock_retrying(fd, operation | LOCK_NB) != 0) {
            // Any error but "held by another" means the file system has no such locks.
            if (errno != EWOULDBLOCK) return file_lock();
            if (!said && on_wait) on_wait();
            said = true;
            if (flock_retrying(fd, operation) != 0) return file_lock();
        }
        if (key_of(path) == std::optional<file_key>(lock.key_)) return lock;
        // Replaced while we waited: the path names another file now.
    }
}

file_lock try_lock_file(const std::string& path, lock_mode mode) {
    file_lock lock;
    const int fd = open_regular(path, lock.key_);
    if (fd < 0) return lock;
    lock.handle_ = fd;
    if (flock_retrying(fd, (mode == lock_mode::shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) return file_lock();
    return lock;
}

bool lock_written_file(const output_file& file) {
    return lock_open_file(file.native_handle(), lock_mode::exclusive, false);
}

bool lock_open_file(std::intptr_t handle, lock_mode mode, bool wait) {
    const int operation = (mode == lock_mode::shared ? LOCK_SH : LOCK_EX) | (wait ? 0 : LOCK_NB);
    return flock_retrying(static_cast<int>(handle), operation) == 0;
}
