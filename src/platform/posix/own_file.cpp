// The run's own files on POSIX: O_CREAT | O_EXCL | O_NOFOLLOW to make one,
// O_NOFOLLOW | O_NONBLOCK and fstat to find one again, pread and pwrite on
// the descriptor.
#include "own_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "whole_io.h"

namespace {

constexpr mode_t users_alone = 0600;

entry_kind kind_of(mode_t mode) {
    if (S_ISREG(mode)) return entry_kind::regular;
    if (S_ISDIR(mode)) return entry_kind::directory;
    if (S_ISLNK(mode)) return entry_kind::link;
    return entry_kind::other;
}

entry_facts facts_of(const struct stat& info) {
    entry_facts facts;
    facts.kind = kind_of(info.st_mode);
    facts.links = static_cast<std::uint64_t>(info.st_nlink);
    facts.users_own = info.st_uid == geteuid();
    facts.key = file_key{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    facts.size = static_cast<std::uint64_t>(info.st_size);
    facts.changed_seconds = info.st_ctim.tv_sec;
    facts.changed_nanoseconds = info.st_ctim.tv_nsec;
    return facts;
}

int descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

file_error last_error() { return file_error{errno != 0 ? errno : EIO}; }

}  // namespace

std::optional<entry_facts> entry_facts_of(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return std::nullopt;
    return facts_of(info);
}

file_error directory_as_file_error() { return file_error{EISDIR}; }

void own_file::close() {
    if (handle_ != -1) ::close(descriptor(handle_));
    handle_ = -1;
}

file_error own_file::create(const std::string& path) {
    close();
    key_.reset();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, users_alone);
    if (fd < 0) {
        // A directory there is said as opening it for writing would say it.
        if (errno == EEXIST) return name_taken_error(path) ? name_taken_error(path) : file_error{EEXIST};
        return last_error();
    }
    handle_ = fd;
    if (std::optional<entry_facts> made = facts()) key_ = made->key;
    return {};
}

file_error own_file::open_checked(const std::string& path, own_file_refusal& refusal, bool writable) {
    close();
    key_.reset();
    refusal = own_file_refusal::none;
    const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const file_error error = last_error();
        refusal = refusal_when_unopened(error, path);
        return error;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        const file_error error = last_error();
        ::close(fd);
        refusal = own_file_refusal::unreadable;
        return error;
    }
    const entry_facts found = facts_of(info);
    refusal = refusal_for(found);
    if (refusal != own_file_refusal::none) {
        ::close(fd);
        return file_error{EPERM};
    }
    handle_ = fd;
    key_ = found.key;
    return {};
}

file_error own_file::write_all(const void* data, std::size_t size) {
    if (!pwrite_whole(descriptor(handle_), data, size, 0)) return last_error();
    return ftruncate(descriptor(handle_), static_cast<off_t>(size)) == 0 ? file_error{} : last_error();
}

file_error own_file::read_all(std::string& data, std::size_t most, bool& whole) const {
    struct stat info;
    if (fstat(descriptor(handle_), &info) != 0) return last_error();
    const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
    whole = size <= most;
    data.resize(whole ? static_cast<std::size_t>(size) : most + 1);
    if (data.empty()) return {};
    return pread_whole(descriptor(handle_), data.data(), data.size(), 0) ? file_error{} : file_error{errno ? errno : EIO};
}

file_error own_file::set_modification_time(std::time_t time) {
    const timespec times[2] = {{0, UTIME_OMIT}, {time, 0}};
    return futimens(descriptor(handle_), times) == 0 ? file_error{} : last_error();
}

std::optional<entry_facts> own_file::facts() const {
    struct stat info;
    if (handle_ == -1 || fstat(descriptor(handle_), &info) != 0) return std::nullopt;
    return facts_of(info);
}

std::optional<std::time_t> own_file::modification_time() const {
    struct stat info;
    if (handle_ == -1 || fstat(descriptor(handle_), &info) != 0) return std::nullopt;
    return info.st_mtime;
}

bool own_file::try_lock() { return flock_retrying(descriptor(handle_), LOCK_EX | LOCK_NB) == 0; }

void own_file::yield_to_other_programs() {}
