// The process's environment on POSIX.
#include "process_environment.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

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

std::optional<std::string> environment_value(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

void set_environment_value(const std::string& name, const std::string& value) {
    setenv(name.c_str(), value.c_str(), 1);
}

std::uint64_t own_process_id() { return static_cast<std::uint64_t>(getpid()); }

namespace {

// The parent of the process `id`, from /proc/ID/stat ("ID (NAME) STATE PPID ..."); 0 when it cannot be read.
std::uint64_t parent_of(std::uint64_t id) {
    std::ifstream stat_file("/proc/" + std::to_string(id) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
    // The name may hold spaces and parentheses: the fields after it follow the last ')'.
    const std::string::size_type name_end = text.rfind(')');
    if (name_end == std::string::npos) return 0;
    std::istringstream fields(text.substr(name_end + 1));
    std::string state;
    std::uint64_t parent = 0;
    fields >> state >> parent;
    return fields ? parent : 0;
}

}  // namespace

bool is_ancestor_process(std::uint64_t id) {
    constexpr int deepest = 4096;
    if (id <= 1) return false;
    std::uint64_t at = static_cast<std::uint64_t>(getppid());
    for (int depth = 0; depth < deepest && at > 1; ++depth) {
        if (at == id) return true;
        at = parent_of(at);
    }
    return false;
}
