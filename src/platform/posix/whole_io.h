// Reads and writes of a whole span on a POSIX file descriptor, and locks
// waited for: the loops over short transfers and EINTR, written once. Each is false (errno set) when the
// span could not be moved whole.
#pragma once

#include <cstddef>
#include <cstdint>

bool write_whole(int fd, const void* data, std::size_t size);
bool pwrite_whole(int fd, const void* data, std::size_t size, std::uint64_t offset);
bool pread_whole(int fd, void* data, std::size_t size, std::uint64_t offset);
// flock(2) again after an interrupted wait; its result.
int flock_retrying(int fd, int operation);
