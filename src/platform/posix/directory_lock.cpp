// The current directory's lock on POSIX: flock on the directory itself, so
// that no file is left behind. The descriptor is closed on exec, so hooks and
// archivers never hold the lock beyond the run.
#include "directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "whole_io.h"

directory_lock::~directory_lock() {
    if (handle_ >= 0) close(static_cast<int>(handle_));
}

directory_lock lock_current_directory(const std::function<void()>& on_wait) {
    int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return directory_lock();
    directory_lock lock(fd);
    if (flock_retrying(fd, LOCK_EX | LOCK_NB) == 0) return lock;
    // Any error but "held by another" means the file system has no such locks.
    if (errno != EWOULDBLOCK) return directory_lock();
    on_wait();
    if (flock_retrying(fd, LOCK_EX) != 0) return directory_lock();
    return lock;
}
