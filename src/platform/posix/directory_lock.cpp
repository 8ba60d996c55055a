// The current directory's lock on POSIX: flock on the directory itself, so
// that no file is left behind. The descriptor is closed on exec, so hooks and
// archivers never hold the lock beyond the run.
#include "directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "area_entry.h"
#include "file_lock.h"
#include "whole_io.h"

directory_lock::~directory_lock() {
    if (handle_ >= 0) close(static_cast<int>(handle_));
}

std::optional<file_key> current_directory_key() { return key_of("."); }

directory_lock lock_current_directory(const std::function<void()>& on_wait) {
    int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return directory_lock();
    directory_lock lock(fd);
    const std::optional<entry_facts> facts = facts_of_open(fd);
    const std::optional<file_key> directory = facts ? std::optional<file_key>(facts->key) : std::nullopt;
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
