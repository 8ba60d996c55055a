// The run's own files on POSIX: O_CREAT | O_EXCL | O_NOFOLLOW to make one,
// O_NOFOLLOW | O_NONBLOCK to find one again, pread and pwrite on the
// descriptor.
#include "own_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "whole_io.h"

namespace {

// Holds one descriptor in handle_ and reads or writes the file whole from offset 0. A successful
// write or time change is remembered in written_length_ and written_time_, which spare later
// system calls but hold only while no other program changes the file; yield_to_other_programs
// forgets both. A handle must be made or opened before data is read or written.
constexpr mode_t users_alone = 0600;

int descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

// A failure that leaves errno at 0 still carries a code, EIO.
file_error last_error() { return file_error{errno != 0 ? errno : EIO}; }

}  // namespace

file_error directory_as_file_error() { return file_error{EISDIR}; }

void own_file::close() {
    if (handle_ != -1) ::close(descriptor(handle_));
    handle_ = -1;
}

file_error own_file::create_handle(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, users_alone);
    if (fd < 0) return last_error();
    handle_ = fd;
    return {};
}

file_error own_file::open_handle(const std::string& path, bool writable) {
    // O_NONBLOCK keeps the open from hanging when the name turns out to be a FIFO with no writer.
    const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return last_error();
    handle_ = fd;
    return {};
}

file_error own_file::write_all(const void* data, std::size_t size) {
    const std::optional<std::uint64_t> before = written_length_;
    // Forgotten before the first byte goes out: after a failed write the next read asks fstat, and
    // the next write cuts the file.
    written_length_.reset();
    written_time_.reset();
    if (!pwrite_whole(descriptor(handle_), data, size, 0)) return last_error();
    // Writing 40 bytes over a known 100 must cut the old tail; 100 over 40 needs no cut. An
    // unknown length is cut in case.
    if ((!before || *before > size) && ftruncate(descriptor(handle_), static_cast<off_t>(size)) != 0) {
        return last_error();
    }
    written_length_ = size;
    return {};
}

file_error own_file::read_all(std::string& data, std::size_t most, bool& whole) const {
    std::uint64_t size = written_length_.value_or(0);
    if (!written_length_) {
        struct stat info;
        if (fstat(descriptor(handle_), &info) != 0) return last_error();
        size = static_cast<std::uint64_t>(info.st_size);
    }
    whole = size <= most;
    // One byte beyond the limit at most: with most = 10, a file of 25 bytes gives 11 and whole is
    // false.
    data.resize(whole ? static_cast<std::size_t>(size) : most + 1);
    if (data.empty()) return {};
    return pread_whole(descriptor(handle_), data.data(), data.size(), 0) ? file_error{} : file_error{errno ? errno : EIO};
}

file_error own_file::set_modification_time(std::time_t time) {
    // The access time is left alone; zero nanoseconds make the stored time equal the whole seconds
    // remembered.
    const timespec times[2] = {{0, UTIME_OMIT}, {time, 0}};
    if (futimens(descriptor(handle_), times) != 0) return last_error();
    written_time_ = time;
    return {};
}

std::optional<std::time_t> own_file::modification_time() const {
    if (handle_ == -1) return std::nullopt;
    if (written_time_) return written_time_;
    struct stat info;
    if (fstat(descriptor(handle_), &info) != 0) return std::nullopt;
    return info.st_mtime;
}

void own_file::yield_to_other_programs() {
    written_length_.reset();
    written_time_.reset();
}
