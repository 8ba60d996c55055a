// The file-list index.
#include "list_index.h"

#include <algorithm>

#include "ascii_text.h"

namespace {

constexpr std::uint64_t fnv_offset = 14695981039346656037ull;
constexpr std::uint64_t fnv_prime = 1099511628211ull;

std::uint64_t hash_bytes(std::uint64_t hash, std::string_view bytes) {
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(ascii_upper(c));
        hash *= fnv_prime;
    }
    return hash;
}

}  // namespace

bool list_index::answers_for(std::string_view base_name) {
    return !base_name.empty() && base_name[0] != ' ' && base_name[0] != '\t';
}

std::uint64_t list_index::token_hash(std::string_view token, bool has_newline) {
    std::uint64_t hash = hash_bytes(fnv_offset, token);
    return has_newline ? hash_bytes(hash, "\n") : hash;
}

bool list_index::make_current(dos_text_reader& list, std::size_t read_limit) {
    std::optional<file_identity> identity = list.identity();
    if (identity && indexed_ && *identity == *indexed_) return true;
    indexed_.reset();
    if (!build(list, read_limit)) return false;
    indexed_ = identity;
    return true;
}

bool list_index::build(dos_text_reader& list, std::size_t read_limit) {
    lines_.clear();
    line_view line;
    for (;;) {
        const std::uint64_t offset = list.offset();
        read_status status = list.read_line(line, read_limit);
        if (status == read_status::error) return false;
        if (status == read_status::end_of_file) break;
        const char first = line.text.empty() ? '\n' : line.text[0];
        if (first == ' ' || first == '\t') continue;
        // The token: after the leading dots, up to the next dot, else the whole line with its newline.
        std::string_view rest = line.text.substr(std::min(line.text.find_first_not_of('.'), line.text.size()));
        std::string_view::size_type dot = rest.find('.');
        lines_.emplace_back(dot == std::string_view::npos ? token_hash(rest, line.has_newline)
                                                          : token_hash(rest.substr(0, dot), false),
                            offset);
    }
    // Only the first line of each token can be an entry line.
    std::stable_sort(lines_.begin(), lines_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    lines_.erase(std::unique(lines_.begin(), lines_.end(),
                             [](const auto& a, const auto& b) { return a.first == b.first; }),
                 lines_.end());
    lines_.shrink_to_fit();
    return true;
}

std::optional<std::uint64_t> list_index::first_candidate(std::string_view base_name) const {
    const std::uint64_t hash = token_hash(base_name, false);
    auto found = std::lower_bound(lines_.begin(), lines_.end(), hash,
                                  [](const auto& line, std::uint64_t value) { return line.first < value; });
    if (found == lines_.end() || found->first != hash) return std::nullopt;
    return found->second;
}

namespace {

read_status find_by_reading(dos_text_reader& list, const std::string& base_name, std::size_t read_limit,
                            line_view& line) {
    // Only a line that begins with a '.' or with the base name's first character, in either case, can match.
    const std::string first_chars =
        base_name.empty() ? std::string() : std::string(".") + ascii_upper(base_name[0]) + ascii_lower(base_name[0]);
    for (;;) {
        read_status status = base_name.empty() ? list.read_line(line, read_limit)
                                               : list.read_line_starting_with(line, read_limit, first_chars);
        if (status != read_status::line || name_token_equals(line.text, line.has_newline, base_name)) return status;
    }
}

}  // namespace

read_status find_entry_line(dos_text_reader& list, list_index& index, const std::string& base_name,
                            std::size_t read_limit, line_view& line) {
    // A list that cannot seek (a pipe) is read once from where it stands, as without an index.
    if (!list.seek(0) || !list_index::answers_for(base_name)) return find_by_reading(list, base_name, read_limit, line);
    if (!index.make_current(list, read_limit)) return read_status::error;
    std::optional<std::uint64_t> candidate = index.first_candidate(base_name);
    if (!candidate) return read_status::end_of_file;
    if (!list.seek(*candidate)) return read_status::error;
    read_status status = list.read_line(line, read_limit);
    if (status != read_status::line || name_token_equals(line.text, line.has_newline, base_name)) return status;
    // Another token with the same hash: read the list as without an index.
    if (!list.seek(0)) return read_status::error;
    return find_by_reading(list, base_name, read_limit, line);
}
