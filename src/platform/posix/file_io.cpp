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
    if (is_open() && owned_) ::close(descriptor(handle_));
    handle_ = -1;
    owned_ = true;
}

file_error input_file::open(const std::string& path, bool read_facts) {
    // Not blocking on a FIFO named like an archive: it has no size, so nothing is read from it.
    constexpr int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    // Asked first without following a link, so that the one call tells whether the name is one.
    int fd = ::open(path.c_str(), flags | O_NOFOLLOW);
    const bool through_link = fd < 0 && errno == ELOOP;
    if (through_link) fd = ::open(path.c_str(), flags);
    if (fd < 0) return last_error();
    return take_opened(fd, through_link, read_facts);
}

file_error input_file::read_facts() {
    const std::optional<entry_facts> found = facts_of_open(handle_);
    if (!found) return last_error();
    facts_ = *found;
    return {};
}

void input_file::close_for_replacement() {}

file_error input_file::read_at(std::uint64_t offset, void* data, std::size_t size) const {
    if (offset > facts_.size || size > facts_.size - offset) return truncated_data_error();
    if (size == 0) return {};
    return pread_whole(descriptor(handle_), data, size, offset) ? file_error{} : last_error();
}

void input_file::expect_reads(std::uint64_t offset, std::uint64_t length) const {
    posix_fadvise(descriptor(handle_), static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_WILLNEED);
}

output_file::~output_file() { close(); }

namespace {

constexpr int unique_name_tries = 100;

// A number for a new name: the system's randomness, asked once per process, mixed with a count.
std::uint64_t random_number() {
    static const std::uint64_t seed = [] {
        std::uint64_t value = 0;
        if (getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) value = 0;
        return value ^ (static_cast<std::uint64_t>(getpid()) << 20);
    }();
    static std::uint64_t counter = 0;
    // splitmix64's finish: each count gives a number of its own.
    std::uint64_t value = seed + ++counter * 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

// The name for the file `key` in `directory`: tagged when there is a run key.
std::string name_for(const file_key& key, const std::string& directory, const std::string& prefix,
                     const hash_key* run_key) {
    const std::string name = run_key ? tagged_name(prefix, static_cast<std::uint32_t>(random_number()), key, *run_key)
                                     : untagged_name(prefix, random_number());
    return directory + "/" + name;
}

// A new file made nameless, locked, then linked under a name of its own, so
// that no other run ever sees it unlocked; -1 where the system cannot. Its
// facts as made in `made`.
int create_locked_nameless(const std::string& directory, const std::string& prefix, const hash_key* run_key,
                           mode_t mode, std::string& path, entry_facts& made) {
    const int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const std::optional<entry_facts> facts = flock(fd, LOCK_EX | LOCK_NB) == 0 ? facts_of_open(fd) : std::nullopt;
    for (int attempt = 0; facts && attempt < unique_name_tries; ++attempt) {
        path = name_for(facts->key, directory, prefix, run_key);
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            made = *facts;
            return fd;
        }
        if (errno != EEXIST) break;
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
                                      const hash_key* run_key, std::uint32_t mode) {
    // Read and write for the user, read for others where asked: no one else writes into it meanwhile.
    const mode_t made_mode = (static_cast<mode_t>(mode) & 0644) | S_IRUSR | S_IWUSR;
    std::string path;
    entry_facts made;
    const int nameless = create_locked_nameless(directory, prefix, run_key, made_mode, path, made);
    if (nameless >= 0) {
        adopt(nameless, path);
        made_ = made;
        return {};
    }
    // Where files cannot be made nameless: named at once under a plain random
    // name, locked, and renamed to its tagged name before a byte is written.
    path = directory + "/" + prefix + "XXXXXX";
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return last_error();
    flock(fd, LOCK_EX | LOCK_NB);
    made = facts_of_open(fd).value_or(entry_facts{});
    for (int attempt = 0; run_key && attempt < unique_name_tries; ++attempt) {
        const std::string tagged = name_for(made.key, directory, prefix, run_key);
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
    made_ = made;
    return {};
}

file_error output_file::open_existing(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return last_error();
    adopt(fd, path);
    return {};
}

file_error output_file::write_through(const void* data, std::size_t size, std::uint64_t offset) {
    return pwrite_whole(descriptor(handle_), data, size, offset) ? file_error{} : last_error();
}

file_error output_file::copy_from(const input_file& from, std::uint64_t offset, std::uint64_t length) {
    if (file_error error = finish_writes()) return error;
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
    if (file_error error = finish_writes()) return error;
    return ftruncate(descriptor(handle_), static_cast<off_t>(position_)) == 0 ? file_error{} : last_error();
}

file_error output_file::set_modification_time(const timespec& time) {
    // Written first: a write after the date would date the file anew.
    if (file_error error = finish_writes()) return error;
    const timespec times[2] = {{0, UTIME_OMIT}, time};
    return futimens(descriptor(handle_), times) == 0 ? file_error{} : last_error();
}

file_error output_file::reserve(std::uint64_t offset, std::uint64_t length) {
    if (file_error error = finish_writes()) return error;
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

file_error output_file::flush() {
    if (file_error error = finish_writes()) return error;
    return fsync(descriptor(handle_)) == 0 ? file_error{} : last_error();
}

file_error output_file::remove_name() { return unlink(path_.c_str()) == 0 ? file_error{} : last_error(); }

file_error output_file::rename_over(const std::string& path) {
    if (file_error error = finish_writes()) return error;
    if (rename(path_.c_str(), path.c_str()) != 0) return last_error();
    path_ = path;
    return {};
}

file_error output_file::close() {
    if (!is_open()) return {};
    const file_error unwritten = finish_writes();
    const int fd = descriptor(handle_);
    handle_ = -1;
    if (::close(fd) != 0) return last_error();
    return unwritten;
}

stream_input::~stream_input() {
    if (handle_ != -1) ::close(descriptor(handle_));
}

namespace {

file_identity identity_of_status(const struct stat& info) {
    file_identity identity;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    identity.size = static_cast<std::uint64_t>(info.st_size);
    identity.modified_seconds = info.st_mtim.tv_sec;
    identity.modified_nanoseconds = info.st_mtim.tv_nsec;
    return identity;
}

}  // namespace

file_error stream_input::open(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return last_error();
    struct stat info;
    if (fstat(fd, &info) != 0) {
        const file_error error = last_error();
        ::close(fd);
        return error;
    }
    if (handle_ != -1) ::close(descriptor(handle_));
    handle_ = fd;
    identity_ = identity_of_status(info);
    // Asked once: a pipe or a terminal cannot seek, a file (or a directory, whose reads fail) can.
    seekable_ = lseek(fd, 0, SEEK_CUR) == 0;
    position_ = 0;
    return {};
}

file_error stream_input::read_some(void* data, std::size_t size, std::size_t& got) {
    for (;;) {
        const ssize_t read = seekable_ ? ::pread(descriptor(handle_), data, size, static_cast<off_t>(position_))
                                       : ::read(descriptor(handle_), data, size);
        if (read >= 0) {
            got = static_cast<std::size_t>(read);
            position_ += got;
            return {};
        }
        if (errno != EINTR) return last_error();
    }
}

file_error stream_input::seek(std::uint64_t offset) {
    if (!seekable_) return file_error{ESPIPE};
    position_ = offset;
    return {};
}

// A rename over an open file, or its removal, takes effect at once: the old file lives on, nameless.
bool open_files_may_be_replaced() { return true; }

std::optional<file_identity> identity_of(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return identity_of_status(info);
}

stream_output::~stream_output() { close(); }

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
