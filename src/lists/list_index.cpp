// The file-list look-up and its index.
#include "list_index.h"

#include <algorithm>

#include "ascii_case.h"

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

bool is_continuation(std::string_view text) { return !text.empty() && (text[0] == ' ' || text[0] == '\t'); }

}  // namespace

entry_match match_of(line_view line, const entry_names& names) {
    const std::string_view name = entry_line_name(line.text);
    if (name == names.file_name) return entry_match::file_name;
    if (equal_ignoring_ascii_case(name, names.file_name)) return entry_match::file_name_any_case;
    if (name_token_equals(line.text, line.has_newline, names.base_name)) return entry_match::base_name;
    return entry_match::none;
}

bool list_index::answers_for(const entry_names& names) {
    return !names.base_name.empty() && names.base_name[0] != ' ' && names.base_name[0] != '\t' &&
           !names.file_name.empty();
}

std::uint64_t list_index::text_hash(std::string_view text, bool has_newline) {
    std::uint64_t hash = hash_bytes(fnv_offset, text);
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
    tokens_.clear();
    names_.clear();
    line_view line;
    for (;;) {
        const std::uint64_t offset = list.offset();
        read_status status = list.read_line(line, read_limit);
        if (status == read_status::error) return false;
        if (status == read_status::end_of_file) break;
        if (is_continuation(line.text)) continue;
        names_.emplace_back(text_hash(entry_line_name(line.text), false), offset);
        // The token: after the leading dots, up to the next dot, else the whole line with its newline.
        std::string_view token = name_token(line.text);
        const bool runs_to_the_end = token.size() == line.text.size() - std::min(line.text.find_first_not_of('.'),
                                                                                    line.text.size());
        tokens_.emplace_back(text_hash(token, runs_to_the_end && line.has_newline), offset);
    }
    auto by_hash = [](const auto& a, const auto& b) { return a.first < b.first; };
    // Only the first line of each token can be an entry line; every line of a name is kept,
    // since a later one may spell the name byte for byte.
    std::stable_sort(tokens_.begin(), tokens_.end(), by_hash);
    tokens_.erase(std::unique(tokens_.begin(), tokens_.end(),
                              [](const auto& a, const auto& b) { return a.first == b.first; }),
                  tokens_.end());
    std::stable_sort(names_.begin(), names_.end(), by_hash);
    tokens_.shrink_to_fit();
    names_.shrink_to_fit();
    return true;
}

std::vector<std::uint64_t> list_index::name_candidates(std::string_view file_name) const {
    const std::uint64_t hash = text_hash(file_name, false);
    auto range = std::equal_range(names_.begin(), names_.end(), std::make_pair(hash, std::uint64_t{0}),
                                  [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::uint64_t> offsets;
    for (auto it = range.first; it != range.second; ++it) offsets.push_back(it->second);
    return offsets;
}

std::optional<std::uint64_t> list_index::first_token_candidate(std::string_view base_name) const {
    const std::uint64_t hash = text_hash(base_name, false);
    auto found = std::lower_bound(tokens_.begin(), tokens_.end(), hash,
                                  [](const auto& line, std::uint64_t value) { return line.first < value; });
    if (found == tokens_.end() || found->first != hash) return std::nullopt;
    return found->second;
}

namespace {

// The description of the entry whose line is in `line`, the list just after it.
found_entry description_from(dos_text_reader& list, std::string& line, const description_settings& settings) {
    found_entry found;
    found.status = copy_description(list, line, found.description, settings) == copy_outcome::read_error
                       ? read_status::error
                       : read_status::line;
    return found;
}

// Reads the list once from where it stands, which serves a list that cannot
// seek: the description of the best line met so far is copied as it is met,
// and the line that ends it is looked at in turn. A line that names the
// archive byte for byte ends the search.
found_entry find_by_reading(dos_text_reader& list, const entry_names& names, const description_settings& settings) {
    // Only a line that begins with a '.' or with the base name's first character, in either case, can match.
    const std::string& base = names.base_name;
    const std::string first_chars =
        base.empty() ? std::string() : std::string(".") + ascii_upper(base[0]) + ascii_lower(base[0]);
    found_entry best;
    entry_match best_match = entry_match::none;
    std::string held;  // a line read while a description was copied, not looked at yet
    bool holding = false;
    line_view line;
    for (;;) {
        read_status status = read_status::line;
        if (holding) {
            holding = false;
            line.has_newline = !held.empty() && held.back() == '\n';
            line.text = std::string_view(held).substr(0, held.size() - (line.has_newline ? 1 : 0));
        } else {
            status = first_chars.empty() ? list.read_line(line, list_read_limit)
                                         : list.read_line_starting_with(line, list_read_limit, first_chars);
        }
        if (status == read_status::error) return found_entry{read_status::error, {}};
        if (status == read_status::end_of_file) return best;
        const entry_match match = match_of(line, names);
        if (match >= best_match) continue;
        std::string entry_line(line.text);
        if (line.has_newline) entry_line += '\n';
        best_match = match;
        best.status = read_status::line;
        best.description.clear();
        const copy_outcome outcome = copy_description(list, entry_line, best.description, settings);
        if (outcome == copy_outcome::read_error) return found_entry{read_status::error, {}};
        if (match == entry_match::file_name || outcome == copy_outcome::end_of_list) return best;
        held = std::move(entry_line);
        holding = true;
    }
}

// Through the index: each line whose name may be the file name, then the first whose token may be the base name.
std::optional<found_entry> find_through_index(dos_text_reader& list, const list_index& index,
                                              const entry_names& names, const description_settings& settings) {
    std::string line;
    std::optional<std::uint64_t> any_case;
    for (std::uint64_t offset : index.name_candidates(names.file_name)) {
        if (!list.seek(offset) || list.read_line(line, list_read_limit) == read_status::error) {
            return found_entry{read_status::error, {}};
        }
        line_view view{std::string_view(line).substr(0, line.size() - (!line.empty() && line.back() == '\n')),
                       !line.empty() && line.back() == '\n'};
        const entry_match match = match_of(view, names);
        if (match == entry_match::file_name) return description_from(list, line, settings);
        if (match == entry_match::file_name_any_case && !any_case) any_case = offset;
    }
    std::optional<std::uint64_t> chosen = any_case ? any_case : index.first_token_candidate(names.base_name);
    if (!chosen) return found_entry{};
    if (!list.seek(*chosen) || list.read_line(line, list_read_limit) == read_status::error) {
        return found_entry{read_status::error, {}};
    }
    line_view view{std::string_view(line).substr(0, line.size() - (!line.empty() && line.back() == '\n')),
                   !line.empty() && line.back() == '\n'};
    // Another token with the same hash: the index cannot tell, reading can.
    if (!any_case && match_of(view, names) != entry_match::base_name) return std::nullopt;
    return description_from(list, line, settings);
}

}  // namespace

found_entry find_entry(dos_text_reader& list, list_index& index, const entry_names& names,
                       const description_settings& settings) {
    // A list that cannot seek (a pipe) is read once from where it stands, as without an index.
    if (!list.seek(0) || !list_index::answers_for(names)) return find_by_reading(list, names, settings);
    if (!index.make_current(list, list_read_limit)) return found_entry{read_status::error, {}};
    if (std::optional<found_entry> found = find_through_index(list, index, names, settings)) return *found;
    if (!list.seek(0)) return found_entry{read_status::error, {}};
    return find_by_reading(list, names, settings);
}
