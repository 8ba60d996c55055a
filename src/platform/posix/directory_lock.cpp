// The current directory's lock on POSIX: flock on the directory itself, so
// that no file is left behind. The descriptor is closed on exec, so hooks and
// archivers never hold the lock beyond the run.
#include "directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "whole_io.h"

namespace {

std::optional<file_key> key_of_descriptor(int fd) {
    struct stat info;
    if (fstat(fd, &info) != 0) return std::nullopt;
    return file_key{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

directory_lock::~directory_lock() {
    if (handle_ >= 0) close(static_cast<int>(handle_));
}

std::optional<file_key> current_directory_key() {
    struct stat info;
    if (stat(".", &info) != 0) return std::nullopt;
    return file_key{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

directory_lock lock_current_directory(const std::function<void()>& on_wait) {
    int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return directory_lock();
    directory_lock lock(fd);
    const std::optional<file_key> directory = key_of_descriptor(fd);
    if (flock_retrying(fd, LOCK_EX | LOCK_NB) != 0) {
        // Any error but "held by another" means the file system has no such locks.
        if (errno != EWOULDBLOCK) return directory_lock();
        const std::optional<starting_run> starter = starting_run_of_this_program();
        if (starter && directory && starter->directory == directory) return directory_lock::held_by_starting_run();
        on_wait();
        if (flock_retrying(fd, LOCK_EX) != 0) return directory_lock();
    }
    if (directory) tell_started_programs(*directory, std::nullopt);
    return lock;
}
