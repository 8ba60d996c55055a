// The process's environment on POSIX.
#include "process_environment.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>

#include "path_lookup.h"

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
