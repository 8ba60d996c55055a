// What stands in an area on POSIX: fstatat with AT_SYMLINK_NOFOLLOW for an
// entry's facts (on the directory's descriptor, or AT_FDCWD for a path),
// fstat for an open file's; openat on the directory's descriptor with
// O_NOFOLLOW | O_NONBLOCK for its files.
#include "area_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "whole_io.h"

namespace {

// Reads the identity, ownership, size and times of files and directories, and opens, changes and
// removes them. Each entry_facts value is built by facts_of, so facts taken by name and facts
// taken from an open handle can be compared. An area_directory has to be opened first; its
// descriptor then serves look, remove, flush and the opening of an area_file. An area_file holds a
// descriptor of its own until it is closed or destroyed. Where a failed call is reported as a
// file_error, errno 0 becomes EIO, so that a failure cannot read as success.
file_error last_error() { return file_error{errno != 0 ? errno : EIO}; }

int fd_of(std::intptr_t handle) { return static_cast<int>(handle); }

entry_kind kind_of(mode_t mode) {
    if (S_ISREG(mode)) return entry_kind::regular;
    if (S_ISDIR(mode)) return entry_kind::directory;
    if (S_ISLNK(mode)) return entry_kind::link;
    return entry_kind::other;
}

// An inode number is unique only within its file system, so the device goes with it: inode 12 on
// two devices gives two different keys.
file_key key_of(const struct stat& info) {
    return file_key{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// The running user, asked once: a run never changes who it runs as.
uid_t running_user() {
    static const uid_t user = geteuid();
    return user;
}

entry_facts facts_of(const struct stat& info) {
    entry_facts facts;
    facts.kind = kind_of(info.st_mode);
    facts.regular = facts.kind == entry_kind::regular;
    facts.links = static_cast<std::uint64_t>(info.st_nlink);
    facts.users_own = info.st_uid == running_user();
    // The mask drops the file type but keeps the set-id and sticky bits, so the match is exact:
    // 0100600 gives 0600 and passes, while 0640 and 04600 do not.
    facts.private_mode = (info.st_mode & 07777) == 0600;
    facts.key = key_of(info);
    // For a link st_size is the length of its target's path, and for a directory it depends on the
    // file system, so neither is passed on as a size.
    facts.size = facts.regular ? static_cast<std::uint64_t>(info.st_size) : 0;
    facts.changed_seconds = info.st_ctim.tv_sec;
    facts.changed_nanoseconds = info.st_ctim.tv_nsec;
    facts.modified_seconds = info.st_mtim.tv_sec;
    facts.modified_nanoseconds = info.st_mtim.tv_nsec;
    facts.owner = static_cast<std::uint32_t>(info.st_uid);
    facts.group = static_cast<std::uint32_t>(info.st_gid);
    facts.mode = static_cast<std::uint32_t>(info.st_mode & 07777);
    return facts;
}

// E1: the entry `name` of the directory `directory` (AT_FDCWD: `name` is a path), as itself.
file_error facts_at(int directory, const char* name, entry_facts& facts) {
    struct stat info;
    // On failure the caller's facts stay as they were.
    if (fstatat(directory, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return last_error();
    facts = facts_of(info);
    return {};
}

}  // namespace

std::optional<entry_facts> entry_facts_of(const std::string& path) {
    entry_facts facts;
    // Any failure ends here, not just a missing name: a directory on the way that may not be
    // searched also gives nullopt.
    if (facts_at(AT_FDCWD, path.c_str(), facts)) return std::nullopt;
    return facts;
}

std::optional<entry_facts> facts_of_open(std::intptr_t native_handle) {
    struct stat info;
    if (fstat(fd_of(native_handle), &info) != 0) return std::nullopt;
    return facts_of(info);
}

file_key key_of_open(std::intptr_t native_handle) {
    // Zeroed first, because the result of fstat is not looked at: a handle it refuses gives the
    // key of device 0, inode 0.
    struct stat info{};
    fstat(fd_of(native_handle), &info);
    return key_of(info);
}

area_directory::~area_directory() {
    if (handle_ != -1) ::close(fd_of(handle_));
}

file_error area_directory::open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return last_error();
    struct stat info;
    if (fstat(fd, &info) != 0) {
        // Taken before the close, which may set errno itself.
        const file_error error = last_error();
        ::close(fd);
        return error;
    }
    // The former directory is let go only once the new one is open and its key can be read, so a
    // failed open leaves the object as it was.
    if (handle_ != -1) ::close(fd_of(handle_));
    handle_ = fd;
    path_ = path;
    key_ = key_of(info);
    return {};
}

file_error area_directory::look(const std::string& name, entry_facts& facts) const {
    return facts_at(fd_of(handle_), name.c_str(), facts);
}

file_error area_directory::remove(const std::string& name, const file_key& key) const {
    entry_facts facts;
    if (file_error error = look(name, facts)) return error;
    if (facts.key != key) return file_error{ENOENT};  // the name stands for another file now
    // With flag 0 a file or a link is unlinked, but a directory is refused with an error.
    return unlinkat(fd_of(handle_), name.c_str(), 0) == 0 ? file_error{} : last_error();
}

file_error area_directory::flush() const {
    // A file system that cannot flush a directory (EINVAL) keeps its entries without being asked.
    return fsync(fd_of(handle_)) == 0 || errno == EINVAL ? file_error{} : last_error();
}

area_file::~area_file() { close(); }

void area_file::close() {
    if (handle_ != -1) ::close(fd_of(handle_));
    // The -1 marks the file as closed, so that the destructor does not close the number again
    // after it may have gone to another file.
    handle_ = -1;
}

file_error area_file::open_handle(const area_directory& directory, const std::string& name, bool write) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer, and a link as the last
    // part of the name fails instead of leading elsewhere.
    const int fd = openat(fd_of(directory.native_handle()), name.c_str(),
                          (write ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return last_error();
    handle_ = fd;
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
    // A size beyond the present end lengthens the file, and the added part reads as zeros.
    return ftruncate(fd_of(handle_), static_cast<off_t>(size)) == 0 ? file_error{} : last_error();
}

file_error area_file::set_modification_time(const timespec& time) {
    // The first element is the access time, which UTIME_OMIT leaves alone.
    const timespec times[2] = {{0, UTIME_OMIT}, time};
    return futimens(fd_of(handle_), times) == 0 ? file_error{} : last_error();
}

// This covers the file's contents, not its name, which is flushed through the directory; unlike
// there, EINVAL counts as a failure here.
file_error area_file::flush() { return fsync(fd_of(handle_)) == 0 ? file_error{} : last_error(); }

bool area_file::lock(lock_mode mode, bool wait) { return lock_open_file(handle_, mode, wait); }
