// Whole-span reads and writes on POSIX file descriptors.
#include "whole_io.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Moves the span with `transfer` (write, pwrite or pread at an offset that
// follows the span), and takes a transfer of nothing for an error.
template <typename Byte, typename Transfer>
bool move_whole(Byte* at, std::size_t size, std::uint64_t offset, Transfer transfer) {
    while (size > 0) {
        ssize_t moved = transfer(at, size, offset);
        if (moved < 0 && errno == EINTR) continue;
        if (moved == 0) errno = EIO;
        if (moved <= 0) return false;
        at += moved;
        size -= static_cast<std::size_t>(moved);
        offset += static_cast<std::uint64_t>(moved);
    }
    return true;
}

}  // namespace

bool write_whole(int fd, const void* data, std::size_t size) {
    return move_whole(static_cast<const char*>(data), size, 0,
                      [fd](const char* at, std::size_t left, std::uint64_t) { return ::write(fd, at, left); });
}

bool pwrite_whole(int fd, const void* data, std::size_t size, std::uint64_t offset) {
    return move_whole(static_cast<const char*>(data), size, offset, [fd](const char* at, std::size_t left,
                                                                         std::uint64_t from) {
        return ::pwrite(fd, at, left, static_cast<off_t>(from));
    });
}

bool pread_whole(int fd, void* data, std::size_t size, std::uint64_t offset) {
    return move_whole(static_cast<char*>(data), size, offset, [fd](char* at, std::size_t left, std::uint64_t from) {
        return ::pread(fd, at, left, static_cast<off_t>(from));
    });
}

int flock_retrying(int fd, int operation) {
    int result;
    do {
        result = flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}
