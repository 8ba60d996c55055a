// File locks on POSIX: flock(2) on the descriptor the file is read through,
// closed on exec so that hooks and archivers never hold a lock beyond the run.
#include "file_lock.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

#include "whole_io.h"

namespace {

int operation_of(lock_mode mode) { return mode == lock_mode::shared ? LOCK_SH : LOCK_EX; }

}  // namespace

std::optional<file_key> key_of(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return file_key{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

bool lock_written_file(const output_file& file) {
    return lock_open_file(file.native_handle(), lock_mode::exclusive, false);
}

bool lock_open_file(std::intptr_t handle, lock_mode mode, bool wait) {
    return flock_retrying(static_cast<int>(handle), operation_of(mode) | (wait ? 0 : LOCK_NB)) == 0;
}

lock_attempt try_lock_open_file(std::intptr_t handle, lock_mode mode) {
    if (flock_retrying(static_cast<int>(handle), operation_of(mode) | LOCK_NB) == 0) return lock_attempt::held;
    // Any error but "held by another" means the file system has no such locks.
    return errno == EWOULDBLOCK ? lock_attempt::busy : lock_attempt::unsupported;
}
