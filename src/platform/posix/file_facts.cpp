// File facts on POSIX: stat, unlink, rename and utimensat on the exact name.
#include "file_facts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "entry_attributes.h"
#include "wildcard.h"

std::string read_file_start(const std::string& path, std::size_t count) {
    std::string start(count, '\0');
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    // A pipe would lose what is read here: only a regular file is looked at.
    struct stat info;
    ssize_t got = -1;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        do {
            got = read(fd, start.data(), count);
        } while (got < 0 && errno == EINTR);
    }
    close(fd);
    start.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return start;
}

std::optional<std::uint8_t> file_attributes(const std::string& path) {
    if (has_wildcards(path)) return std::nullopt;
    struct stat info;
    if (stat(path.c_str(), &info) != 0 && lstat(path.c_str(), &info) != 0) return std::nullopt;
    std::string::size_type slash = path.rfind('/');
    return entry_attributes(info, slash == std::string::npos ? path : path.substr(slash + 1));
}

file_error delete_file(const std::string& path) { return unlink(path.c_str()) == 0 ? file_error{} : file_error{errno}; }

file_error rename_without_replacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS) return file_error{errno};
    // A file system without that rename: a second link made where none may stand, then the first removed.
    if (link(from.c_str(), to.c_str()) != 0) return file_error{errno};
    return delete_file(from);
}

std::optional<timespec> read_file_time(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return info.st_mtim;
}

bool set_file_time(const std::string& path, const timespec& time) {
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = time;
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

calendar_time local_time_of(std::time_t when) {
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) return calendar_time{};
    return calendar_time{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                         local.tm_sec};
}
