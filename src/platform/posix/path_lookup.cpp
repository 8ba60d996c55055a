// Path lookup on POSIX: one letterless drive rooted at '/', names resolved
// without regard to ASCII case where asked.
#include "path_lookup.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "ascii_case.h"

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
