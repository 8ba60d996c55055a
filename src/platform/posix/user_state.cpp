// The user's state directory and run key on POSIX. Every name on the way is
// opened without following links, and the directory and the key are used
// only when they belong to the running user and nobody else may write them.
#include "user_state.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform_texts.h"
#include "whole_io.h"

namespace {

constexpr const char* state_folder = "ztools";
constexpr const char* key_file_name = "key";

std::string home_directory() {
    // HOME when it is the running user's own, else the user database's.
    const char* home = std::getenv("HOME");
    struct stat info;
    if (home != nullptr && home[0] == '/' && stat(home, &info) == 0 && info.st_uid == geteuid()) return home;
    const passwd* entry = getpwuid(geteuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// Where the state directory lies: $XDG_STATE_HOME, else ~/.local/state.
std::string state_base() {
    const char* base = std::getenv("XDG_STATE_HOME");
    if (base != nullptr && base[0] == '/') return base;
    const std::string home = home_directory();
    return home.empty() ? std::string() : home + "/.local/state";
}

// Makes each missing directory of `path`, for the user alone.
bool make_directories(const std::string& path) {
    for (std::string::size_type at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// A directory or a key file is the user's alone: owned by the user, no link,
// and nobody else may write it (a key nobody else may read either).
bool users_alone(const struct stat& info, mode_t others_may_not) {
    return info.st_uid == geteuid() && (info.st_mode & others_may_not) == 0;
}

step_failure state_failure(const std::string& path, const own_text& reason, file_error error = {}) {
    return failure(as_value(path) + own_words(": ") + reason, error);
}

std::optional<std::string> open_state_directory(step_failure* why) {
    const std::string base = state_base();
    if (base.empty()) {
        if (why) *why = failure(state_directory_unknown_text);
        return std::nullopt;
    }
    const std::string directory = base + "/" + state_folder;
    if (!make_directories(directory)) {
        if (why) *why = state_failure(directory, state_directory_cannot_be_made_text, file_error{errno});
        return std::nullopt;
    }
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    const bool checked = fd >= 0 && fstat(fd, &info) == 0;
    const file_error error{fd < 0 ? errno : 0};
    if (fd >= 0) close(fd);
    if (!checked || !S_ISDIR(info.st_mode) || !users_alone(info, S_IWGRP | S_IWOTH)) {
        if (why) *why = state_failure(directory, state_directory_not_users_text, error);
        return std::nullopt;
    }
    return directory;
}

}  // namespace

std::optional<std::string> user_state_directory(step_failure* why) { return open_state_directory(why); }

bool read_key_file(const std::string& state_directory, std::uint8_t (&bytes)[hash_key_size], step_failure* why,
                   bool& missing) {
    const std::string path = state_directory + "/" + key_file_name;
    missing = false;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        if (why) *why = state_failure(path, key_unreadable_text, file_error{errno});
        return false;
    }
    struct stat info;
    const bool good = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
                      users_alone(info, S_IRWXG | S_IRWXO) && info.st_size == static_cast<off_t>(sizeof bytes) &&
                      pread_whole(fd, bytes, sizeof bytes, 0);
    close(fd);
    if (!good && why) *why = state_failure(path, key_not_users_text);
    return good;
}

// Makes the key file whole under another name, then links it into place,
// so that a key file is never seen half written and two runs that make one
// at once both end with the same.
step_failure make_key_file(const std::string& directory) {
    const std::string path = directory + "/" + key_file_name;
    std::uint8_t bytes[hash_key_size];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        return state_failure(path, key_cannot_be_made_text, file_error{errno});
    }
    const std::string draft = directory + "/." + key_file_name + "." + std::to_string(getpid());
    unlink(draft.c_str());
    const int fd = open(draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return state_failure(path, key_cannot_be_made_text, file_error{errno});
    bool written = write_whole(fd, bytes, sizeof bytes) && fsync(fd) == 0;
    const int write_error = errno;
    close(fd);
    if (written && link(draft.c_str(), path.c_str()) != 0 && errno != EEXIST) written = false;
    const int link_error = errno;
    unlink(draft.c_str());
    if (!written) return state_failure(path, key_cannot_be_made_text, file_error{write_error ? write_error : link_error});
    return std::nullopt;
}
