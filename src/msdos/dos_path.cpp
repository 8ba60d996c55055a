// Full path, split and join of DOS-style paths.
#include "dos_path.h"

#include <vector>

#include "ascii_case.h"

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool has_drive_letter(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' && ascii_upper(path[0]) >= 'A' && ascii_upper(path[0]) <= 'Z';
}

namespace {

// Splits `text` at separators. Empty pieces are kept, so that the caller can
// tell doubled separators.
std::vector<std::string> split_components(const std::string& text) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : text) {
        if (is_separator(c)) {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(current);
    return parts;
}

// Applies the components of `relative` to `components`; false when the path
// holds doubled separators or climbs above its root.
bool apply_components(const std::string& relative, std::vector<std::string>& components) {
    if (relative.empty()) return true;
    std::vector<std::string> parts = split_components(relative);
    if (parts.back().empty()) parts.pop_back();  // one closing separator
    for (const std::string& part : parts) {
        if (part.empty()) return false;
        if (part == ".") continue;
        if (part == "..") {
            if (components.empty()) return false;
            components.pop_back();
            continue;
        }
        components.push_back(part);
    }
    return true;
}

// Reads "\\server\share" from the start of `rest` (which begins with two
// separators) into `root`; returns the remainder, or nothing when the server
// or share name is missing.
std::optional<std::string> take_network_root(const std::string& rest, char separator, std::string& root) {
    std::string::size_type server_end = 2;
    while (server_end < rest.size() && !is_separator(rest[server_end])) ++server_end;
    if (server_end == 2 || server_end >= rest.size()) return std::nullopt;
    std::string::size_type share_end = server_end + 1;
    while (share_end < rest.size() && !is_separator(rest[share_end])) ++share_end;
    if (share_end == server_end + 1) return std::nullopt;
    root = std::string(2, separator) + rest.substr(2, server_end - 2) + separator +
           rest.substr(server_end + 1, share_end - server_end - 1);
    return rest.substr(share_end);
}

}  // namespace

std::optional<std::string> full_path(const std::string& path, const drive_environment& env) {
    std::string drive = env.current_drive;
    std::string rest = path;
    if (has_drive_letter(path)) {
        drive = path.substr(0, 2);
        rest = path.substr(2);
    }

    std::string root = drive + env.separator;
    std::vector<std::string> components;
    bool network = !has_drive_letter(path) && rest.size() >= 2 && is_separator(rest[0]) && is_separator(rest[1]);
    if (network) {
        std::optional<std::string> remainder = take_network_root(rest, env.separator, root);
        if (!remainder) return std::nullopt;
        rest = *remainder;
        if (!rest.empty()) rest.erase(0, 1);
    } else if (!rest.empty() && is_separator(rest[0])) {
        rest.erase(0, 1);
    } else {
        auto current = env.current_directories.find(ascii_upper(drive));
        if (current == env.current_directories.end()) return std::nullopt;
        std::string below_root = current->second;
        while (!below_root.empty() && is_separator(below_root.front())) below_root.erase(0, 1);
        if (!apply_components(below_root, components)) return std::nullopt;
    }
    if (!apply_components(rest, components)) return std::nullopt;

    std::string result = root;
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0 || network) result += env.separator;
        result += components[i];
    }
    if (result.size() > env.max_length) return std::nullopt;
    return result;
}

std::string name_part(const std::string& path) {
    std::string::size_type at = path.size();
    while (at > 0 && !is_separator(path[at - 1])) --at;
    return path.substr(at);
}

split_path_result split_path(const std::string& path) {
    split_path_result result;
    std::string::size_type start = 0;
    if (path.size() >= 2 && path[1] == ':') {
        result.drive = path.substr(0, 2);
        start = 2;
    }
    std::string::size_type last = std::string::npos;
    for (std::string::size_type i = start; i < path.size(); ++i) {
        if (is_separator(path[i])) last = i;
    }
    if (last != std::string::npos) result.directory = path.substr(start, last + 1 - start);
    return result;
}

std::string join_path(const std::string& drive, const std::string& directory,
                      const std::string& name, const std::string& extension, char separator) {
    std::string result;
    if (!drive.empty()) {
        result += drive[0];
        result += ':';
    }
    result += directory;
    if (!directory.empty() && !is_separator(directory.back())) result += separator;
    result += name;
    if (!extension.empty()) {
        if (extension[0] != '.') result += '.';
        result += extension;
    }
    return result;
}
