// File and path services on POSIX: one letterless drive rooted at '/', names
// resolved without regard to ASCII case where asked.
#include "file_services.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "entry_attributes.h"
#include "wildcard.h"

const char path_separator = '/';

drive_environment platform_drive_environment() {
    drive_environment env;
    env.separator = '/';
    env.current_drive = "";
    env.max_length = PATH_MAX - 1;
    std::vector<char> buffer(PATH_MAX);
    if (getcwd(buffer.data(), buffer.size()) != nullptr) env.current_directories[""] = buffer.data();
    return env;
}

std::optional<std::string> platform_full_path(const std::string& path) {
    return full_path(path, platform_drive_environment());
}

namespace {

bool entry_present(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The name in `directory` that equals `name` without regard to ASCII case,
// the first in byte order when several do.
std::optional<std::string> find_in_any_case(const std::string& directory, const std::string& name) {
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) return std::nullopt;
    std::optional<std::string> best;
    while (dirent* entry = readdir(dir)) {
        std::string candidate = entry->d_name;
        if (equal_ignoring_ascii_case(candidate, name) && (!best || candidate < *best)) best = candidate;
    }
    closedir(dir);
    return best;
}

}  // namespace

std::optional<std::string> resolve_path(const std::string& path, letter_case rule) {
    if (path.empty() || has_drive_letter(path)) return std::nullopt;
    if (entry_present(path)) return path;
    if (rule == letter_case::exact) return std::nullopt;

    std::string resolved;
    std::string::size_type at = 0;
    if (path[0] == '/') {
        resolved = "/";
        at = 1;
    }
    while (at <= path.size()) {
        std::string::size_type end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        std::string component = path.substr(at, end - at);
        at = end + 1;
        if (component.empty()) continue;
        std::string directory = resolved;
        std::string candidate = directory + component;
        if (!entry_present(candidate)) {
            std::optional<std::string> found = find_in_any_case(directory, component);
            if (!found) return std::nullopt;
            candidate = directory + *found;
        }
        resolved = candidate;
        if (at <= path.size()) resolved += '/';
    }
    return resolved;
}

std::string resolve_for_creation(const std::string& path) {
    if (std::optional<std::string> existing = resolve_path(path, letter_case::any)) return *existing;
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return path;
    std::optional<std::string> directory = resolve_path(path.substr(0, slash), letter_case::any);
    if (!directory) return path;
    return *directory + path.substr(slash);
}

bool file_exists(const std::string& path, letter_case rule) { return resolve_path(path, rule).has_value(); }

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

std::optional<std::uint8_t> file_attributes(const std::string& path, letter_case rule) {
    if (has_wildcards(path)) return std::nullopt;
    std::optional<std::string> real = resolve_path(path, rule);
    if (!real) return std::nullopt;
    struct stat info;
    if (stat(real->c_str(), &info) != 0 && lstat(real->c_str(), &info) != 0) return std::nullopt;
    std::string::size_type slash = real->rfind('/');
    return entry_attributes(info, slash == std::string::npos ? *real : real->substr(slash + 1));
}

std::uint8_t entry_attributes(const struct stat& info, const std::string& name) {
    std::uint8_t attributes = 0;
    if (S_ISDIR(info.st_mode)) attributes |= attribute_directory;
    else if (S_ISREG(info.st_mode)) attributes |= attribute_archive;
    else attributes |= attribute_system;
    if ((info.st_mode & S_IWUSR) == 0) attributes |= attribute_read_only;
    if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= attribute_hidden;
    return attributes;
}

bool delete_file(const std::string& path) { return unlink(path.c_str()) == 0; }

bool rename_without_replacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without that rename: a second link made where none may stand, then the first removed.
    if (link(from.c_str(), to.c_str()) != 0) return false;
    return unlink(from.c_str()) == 0;
}

std::optional<timespec> read_file_time(const std::string& path, letter_case rule) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0) return info.st_mtim;
    if (rule == letter_case::exact) return std::nullopt;
    std::optional<std::string> real = resolve_path(path, rule);
    if (!real || stat(real->c_str(), &info) != 0) return std::nullopt;
    return info.st_mtim;
}

bool set_file_time(const std::string& path, const timespec& time) {
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = time;
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

std::vector<std::string> path_directories() {
    std::vector<std::string> directories;
    const char* search = std::getenv("PATH");
    std::string text = search ? search : "";
    if (text.empty()) return directories;
    std::string::size_type at = 0;
    while (at <= text.size()) {
        std::string::size_type end = text.find(':', at);
        if (end == std::string::npos) end = text.size();
        directories.push_back(end == at ? "." : text.substr(at, end - at));
        at = end + 1;
    }
    return directories;
}

std::optional<std::string> own_program_path(const char* argv0) {
    std::vector<char> buffer(PATH_MAX);
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length > 0) return std::string(buffer.data(), static_cast<std::size_t>(length));
    if (argv0 == nullptr || *argv0 == '\0') return std::nullopt;
    std::string invoked = argv0;
    if (invoked.find('/') != std::string::npos) return platform_full_path(invoked);
    for (const std::string& directory : path_directories()) {
        std::string candidate = directory + "/" + invoked;
        if (access(candidate.c_str(), X_OK) == 0) return platform_full_path(candidate);
    }
    return std::nullopt;
}

dos_date_time to_dos_date_time(std::time_t when) {
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr || local.tm_year < 80) return {(1 << 5) | 1, 0};
    if (local.tm_year > 207) return {static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31),
                                     static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29)};
    dos_date_time result;
    result.date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    result.time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    return result;
}
