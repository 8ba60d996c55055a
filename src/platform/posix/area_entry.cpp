// The files of an area on POSIX: openat on the directory's descriptor with
// O_NOFOLLOW | O_NONBLOCK, after an fstatat that says it is a regular file,
// and fstat again on the descriptor.
#include "area_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "whole_io.h"

namespace {

file_error last_error() { return file_error{errno != 0 ? errno : EIO}; }

entry_facts facts_of(const struct stat& info) {
    entry_facts facts;
    facts.regular = S_ISREG(info.st_mode);
    facts.links = static_cast<std::uint64_t>(info.st_nlink);
    facts.users_own = info.st_uid == geteuid();
    facts.private_mode = (info.st_mode & 07777) == 0600;
    facts.key = file_key{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    facts.size = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
    return facts;
}

int fd_of(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

area_directory::~area_directory() {
    if (handle_ != -1) ::close(fd_of(handle_));
}

file_error area_directory::open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return last_error();
    struct stat info;
    if (fstat(fd, &info) != 0) {
        const file_error error = last_error();
        ::close(fd);
        return error;
    }
    if (handle_ != -1) ::close(fd_of(handle_));
    handle_ = fd;
    path_ = path;
    key_ = file_key{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return {};
}

file_error area_directory::look(const std::string& name, entry_facts& facts) const {
    struct stat info;
    if (fstatat(fd_of(handle_), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return last_error();
    facts = facts_of(info);
    return {};
}

file_error area_directory::remove(const std::string& name, const file_key& key) const {
    entry_facts facts;
    if (file_error error = look(name, facts)) return error;
    if (facts.key != key) return file_error{ENOENT};  // the name stands for another file now
    return unlinkat(fd_of(handle_), name.c_str(), 0) == 0 ? file_error{} : last_error();
}

file_error area_directory::flush() const {
    // A file system that cannot flush a directory (EINVAL) keeps its entries without being asked.
    return fsync(fd_of(handle_)) == 0 || errno == EINVAL ? file_error{} : last_error();
}

area_file::~area_file() { close(); }

void area_file::close() {
    if (handle_ != -1) ::close(fd_of(handle_));
    handle_ = -1;
}

file_error area_file::open_handle(const area_directory& directory, const std::string& name, bool write) {
    const int fd = openat(fd_of(directory.native_handle()), name.c_str(),
                          (write ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return last_error();
    struct stat info;
    if (fstat(fd, &info) != 0) {
        const file_error error = last_error();
        ::close(fd);
        return error;
    }
    handle_ = fd;
    facts_ = facts_of(info);
    return {};
}

file_error area_file::read_at(std::uint64_t offset, void* data, std::size_t size) const {
    if (size == 0) return {};
    return pread_whole(fd_of(handle_), data, size, offset) ? file_error{} : last_error();
}

file_error area_file::write_at(std::uint64_t offset, const void* data, std::size_t size) {
    return pwrite_whole(fd_of(handle_), data, size, offset) ? file_error{} : last_error();
}

file_error area_file::truncate(std::uint64_t size) {
    return ftruncate(fd_of(handle_), static_cast<off_t>(size)) == 0 ? file_error{} : last_error();
}

file_error area_file::set_modification_time(const timespec& time) {
    const timespec times[2] = {{0, UTIME_OMIT}, time};
    return futimens(fd_of(handle_), times) == 0 ? file_error{} : last_error();
}

file_error area_file::flush() { return fsync(fd_of(handle_)) == 0 ? file_error{} : last_error(); }

bool area_file::lock(lock_mode mode, bool wait) { return lock_open_file(handle_, mode, wait); }

file_key key_of_open(std::intptr_t native_handle) {
    struct stat info{};
    fstat(fd_of(native_handle), &info);
    return file_key{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}
