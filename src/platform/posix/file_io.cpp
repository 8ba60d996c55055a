// Files read at offsets and written in order, on POSIX descriptors.
#include "file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "area_entry.h"
#include "file_lock.h"
#include "replacement_names.h"
#include "whole_io.h"

namespace {

file_error last_error() { return file_error{errno != 0 ? errno : EIO}; }

int descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

std::string error_text(file_error error) { return std::strerror(error.code); }

file_error truncated_data_error() { return file_error{EIO}; }

input_file::~input_file() { close(); }

void input_file::close() {
    if (is_open()) ::close(descriptor(handle_));
    handle_ = -1;
}

file_error input_file::open(const std::string& path) {
    // Not blocking on a FIFO named like an archive: it has no size, so nothing is read from it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return last_error();
    struct stat info;
    if (fstat(fd, &info) != 0) {
        file_error error = last_error();
        ::close(fd);
        return error;
    }
    close();
    handle_ = fd;
    size_ = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
    modified_ = info.st_mtime;
    return {};
}

void input_file::close_for_replacement() {}

file_error input_file::read_at(std::uint64_t offset, void* data, std::size_t size) const {
    if (offset > size_ || size > size_ - offset) return truncated_data_error();
    if (size == 0) return {};
    return pread_whole(descriptor(handle_), data, size, offset) ? file_error{} : last_error();
}

output_file::~output_file() { close(); }

namespace {

constexpr int unique_name_tries = 100;

std::uint64_t random_number() {
    std::uint64_t value = 0;
    if (getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) value = 0;
    static std::uint64_t counter = static_cast<std::uint64_t>(getpid()) << 20;
    return value ^ (++counter * 0x9E3779B97F4A7C15ull);
}

// The name for the file `fd` in `directory`: tagged when there is a key.
std::string name_for(int fd, const std::string& directory, const std::string& prefix, const hash_key* run_key) {
    const std::string name =
        run_key ? tagged_name(prefix, static_cast<std::uint32_t>(random_number()), key_of_open(fd), *run_key)
                : untagged_name(prefix, random_number());
    return directory + "/" + name;
}

// A new file made nameless, locked, then linked under a name of its own, so
// that no other run ever sees it unlocked; -1 where the system cannot.
int create_locked_nameless(const std::string& directory, const std::string& prefix, const hash_key* run_key,
                           std::string& path) {
    const int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        for (int attempt = 0; attempt < unique_name_tries; ++attempt) {
            path = name_for(fd, directory, prefix, run_key);
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return fd;
            if (errno != EEXIST) break;
        }
    }
    ::close(fd);
    return -1;
}

// Renames `from` to `to` unless `to` exists.
bool rename_keeping(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system that cannot rename so: a link where nothing stands, then the old name goes.
    if (link(from.c_str(), to.c_str()) != 0) return false;
    unlink(from.c_str());
    return true;
}

}  // namespace

file_error output_file::create_unique(const std::string& directory, const std::string& prefix,
                                      const hash_key* run_key) {
    std::string path;
    const int nameless = create_locked_nameless(directory, prefix, run_key, path);
    if (nameless >= 0) {
        adopt(nameless, path);
        return {};
    }
    // Where files cannot be made nameless: named at once under a plain random
    // name, locked, and renamed to its tagged name before a byte is written.
    path = directory + "/" + prefix + "XXXXXX";
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return last_error();
    flock(fd, LOCK_EX | LOCK_NB);
    for (int attempt = 0; run_key && attempt < unique_name_tries; ++attempt) {
        const std::string tagged = name_for(fd, directory, prefix, run_key);
        if (rename_keeping(path, tagged)) {
            path = tagged;
            break;
        }
        if (errno != EEXIST || attempt + 1 == unique_name_tries) {
            const file_error error = last_error();
            unlink(path.c_str());
            ::close(fd);
            return error;
        }
    }
    adopt(fd, path);
    return {};
}

file_error output_file::open_existing(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return last_error();
    adopt(fd, path);
    return {};
}

file_error output_file::write(const void* data, std::size_t size) {
    if (!pwrite_whole(descriptor(handle_), data, size, position_)) return last_error();
    position_ += size;
    return {};
}

file_error output_file::copy_from(const input_file& from, std::uint64_t offset, std::uint64_t length) {
    const int in = descriptor(from.native_handle());
    const int out = descriptor(handle_);
    while (length > 0) {
        loff_t in_at = static_cast<loff_t>(offset);
        loff_t out_at = static_cast<loff_t>(position_);
        ssize_t copied = copy_file_range(in, &in_at, out, &out_at, std::min<std::uint64_t>(length, 1 << 30), 0);
        if (copied < 0 && errno == EINTR) continue;
        if (copied <= 0) break;
        offset += static_cast<std::uint64_t>(copied);
        position_ += static_cast<std::uint64_t>(copied);
        length -= static_cast<std::uint64_t>(copied);
    }
    // Where the kernel cannot copy between these files, or the source ended early, copy through memory.
    return copy_through_memory(from, offset, length, *this);
}

file_error output_file::truncate() {
    return ftruncate(descriptor(handle_), static_cast<off_t>(position_)) == 0 ? file_error{} : last_error();
}

file_error output_file::set_modification_time(const timespec& time) {
    const timespec times[2] = {{0, UTIME_OMIT}, time};
    return futimens(descriptor(handle_), times) == 0 ? file_error{} : last_error();
}

file_error output_file::reserve(std::uint64_t offset, std::uint64_t length) {
    const int status = fallocate(descriptor(handle_), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                                 static_cast<off_t>(length));
    return status == 0 ? file_error{} : last_error();
}

bool reservation_unsupported(file_error error) { return error.code == EOPNOTSUPP || error.code == ENOSYS; }

file_error flush_directory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return last_error();
    // A file system that cannot flush a directory (EINVAL) keeps its entries without being asked.
    const file_error error = fsync(fd) == 0 || errno == EINVAL ? file_error{} : last_error();
    ::close(fd);
    return error;
}

file_error output_file::flush() { return fsync(descriptor(handle_)) == 0 ? file_error{} : last_error(); }

file_error output_file::remove_name() { return unlink(path_.c_str()) == 0 ? file_error{} : last_error(); }

file_error output_file::rename_over(const std::string& path) {
    if (rename(path_.c_str(), path.c_str()) != 0) return last_error();
    path_ = path;
    return {};
}

file_error output_file::close() {
    if (!is_open()) return {};
    const int fd = descriptor(handle_);
    handle_ = -1;
    return ::close(fd) == 0 ? file_error{} : last_error();
}

stream_input::~stream_input() {
    if (handle_ != -1) ::close(descriptor(handle_));
}

file_error stream_input::open(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return last_error();
    if (handle_ != -1) ::close(descriptor(handle_));
    handle_ = fd;
    return {};
}

file_error stream_input::read_some(void* data, std::size_t size, std::size_t& got) {
    for (;;) {
        ssize_t read = ::read(descriptor(handle_), data, size);
        if (read >= 0) {
            got = static_cast<std::size_t>(read);
            return {};
        }
        if (errno != EINTR) return last_error();
    }
}

file_error stream_input::seek(std::uint64_t offset) {
    return ::lseek(descriptor(handle_), static_cast<off_t>(offset), SEEK_SET) < 0 ? last_error() : file_error{};
}

std::optional<file_identity> stream_input::identity() const {
    struct stat info;
    if (::fstat(descriptor(handle_), &info) != 0) return std::nullopt;
    file_identity identity;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    identity.size = static_cast<std::uint64_t>(info.st_size);
    identity.modified_seconds = info.st_mtim.tv_sec;
    identity.modified_nanoseconds = info.st_mtim.tv_nsec;
    return identity;
}

stream_output::~stream_output() { close(); }

file_error stream_output::create(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return last_error();
    adopt(fd, true);
    return {};
}

file_error stream_output::append(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return last_error();
    adopt(fd, true);
    return {};
}

void stream_output::standard_output() {
    adopt(STDOUT_FILENO, false);
}

file_error stream_output::write(const void* data, std::size_t size) {
    return write_whole(descriptor(handle_), data, size) ? file_error{} : last_error();
}

file_error stream_output::sync() {
    // A device or a pipe (EINVAL) keeps nothing to put on a disk.
    return fsync(descriptor(handle_)) == 0 || errno == EINVAL ? file_error{} : last_error();
}

file_error stream_output::close() {
    const std::intptr_t handle = handle_;
    handle_ = -1;
    if (handle == -1 || !owned_) return {};
    return ::close(descriptor(handle)) == 0 ? file_error{} : last_error();
}
