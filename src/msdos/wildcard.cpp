// Name matching with the MS-DOS wildcards.
#include "wildcard.h"

namespace {

struct name_halves {
    std::string_view base;
    std::string_view extension;
};

name_halves split_at_last_dot(std::string_view name) {
    if (name == "." || name == "..") return {name, {}};
    std::string_view::size_type dot = name.rfind('.');
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

bool half_matches(std::string_view pattern, std::string_view name) {
    std::string_view::size_type at = 0;
    for (char p : pattern) {
        if (p == '*') return true;
        if (p == '?') {
            if (at < name.size()) ++at;
            continue;
        }
        if (at >= name.size() || ascii_upper(name[at]) != ascii_upper(p)) return false;
        ++at;
    }
    return at == name.size();
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view name) {
    name_halves p = split_at_last_dot(pattern);
    name_halves n = split_at_last_dot(name);
    return half_matches(p.base, n.base) && half_matches(p.extension, n.extension);
}

bool has_wildcards(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }
