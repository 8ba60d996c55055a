// The PCBoard file-list layout.
#include "pcboard_list.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "ascii_case.h"

const char continuation_prefix[] = "                               | ";

std::string entry_prefix(const std::string& name, std::uint64_t size, int month, int day, int year) {
    // "%-12s %8ld  %2.2d-%02.2d-%02.2d  " with a 64-bit size; the '0' flags
    // there have no effect beside the precision, so they are left out.
    std::vector<char> buffer(name.size() + 64);
    int length = std::snprintf(buffer.data(), buffer.size(), "%-12s %8llu  %2.2d-%2.2d-%2.2d  ", name.c_str(),
                               static_cast<unsigned long long>(size), month, day, year);
    return std::string(buffer.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::string_view name_token(std::string_view line) {
    std::string_view::size_type start = line.find_first_not_of('.');
    if (start == std::string_view::npos) return {};
    std::string_view rest = line.substr(start);
    return rest.substr(0, rest.find('.'));
}

bool name_token_equals(std::string_view text, bool has_newline, std::string_view base_name) {
    // A token never holds a '.', so such a base name matches no line.
    if (base_name.find('.') != std::string_view::npos) return false;
    std::string_view::size_type start = text.find_first_not_of('.');
    std::string_view rest = start == std::string_view::npos ? std::string_view() : text.substr(start);
    if (rest.size() >= base_name.size() && equal_ignoring_ascii_case(rest.substr(0, base_name.size()), base_name)) {
        // The token starts with the base name; it is the base name if a '.' or the line's end follows.
        if (rest.size() > base_name.size()) return rest[base_name.size()] == '.';
        return !has_newline;
    }
    // No further dot: the token runs on to the end of the line, its newline included.
    return has_newline && base_name.size() == rest.size() + 1 && base_name.back() == '\n' &&
           equal_ignoring_ascii_case(base_name.substr(0, rest.size()), rest);
}

namespace {

// The column of the standard prefix's last date character (1-based).
constexpr std::size_t standard_date_end = 31;
// The most characters of the extension that a name typed by hand must end with.
constexpr std::size_t typed_extension_most = 4;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Counts the characters at `at` that `belongs` takes, up to `most`.
template <typename Predicate>
std::size_t run_length(std::string_view line, std::size_t at, std::size_t most, Predicate belongs) {
    std::size_t length = 0;
    while (at + length < line.size() && length < most && belongs(line[at + length])) ++length;
    return length;
}

bool is_space(char c) { return c == ' '; }

// How the separators of a prefix may be laid out: as the list builder writes
// them (two spaces around the date), or as a user types them (one or more).
enum class separators { list_builder, typed };

// From the spaces after a name, the rest of the prefix: spaces, the size,
// spaces, an MM-DD-YY date with a year of two or three digits, then spaces or
// the end of the line. The offset after the date, or nothing.
std::optional<std::size_t> size_and_date_end(std::string_view line, std::size_t at, separators layout) {
    const std::size_t unlimited = line.size();
    std::size_t spaces = run_length(line, at, unlimited, is_space);
    std::size_t digits = run_length(line, at + spaces, unlimited, is_digit);
    if (spaces == 0 || digits == 0) return std::nullopt;
    at += spaces + digits;
    spaces = run_length(line, at, unlimited, is_space);
    if (layout == separators::list_builder ? spaces != 2 : spaces == 0) return std::nullopt;
    at += spaces;
    // Month 01-12, then day 01-31, each followed by '-'.
    for (int highest : {12, 31}) {
        if (run_length(line, at, 2, is_digit) != 2 || at + 2 >= line.size() || line[at + 2] != '-') {
            return std::nullopt;
        }
        const int value = (line[at] - '0') * 10 + (line[at + 1] - '0');
        if (value < 1 || value > highest) return std::nullopt;
        at += 3;
    }
    std::size_t year = run_length(line, at, 4, is_digit);
    if (year < 2 || year > 3) return std::nullopt;
    at += year;
    const bool line_ends = at == line.size() || line[at] == '\n';
    spaces = run_length(line, at, 2, is_space);
    if (!line_ends && (layout == separators::list_builder ? spaces != 2 : spaces == 0)) return std::nullopt;
    return at;
}

// Whether a name typed by hand ends as a file name does: a '.' and an extension of a few characters.
bool ends_with_extension(std::string_view name) {
    std::string_view::size_type dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size()) return false;
    std::string_view extension = name.substr(dot + 1);
    return extension.size() <= typed_extension_most && extension.find(' ') == std::string_view::npos;
}

std::string_view trimmed_text(std::string_view text, std::size_t width) {
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    text = text.substr(0, text.find('\n'));
    text = text.substr(0, width);
    std::string_view::size_type last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

}  // namespace

std::string_view description_text(std::string_view line, std::size_t column, std::size_t width) {
    if (column == 0 || line.size() < column) return {};
    return trimmed_text(line.substr(column - 1), width);
}

std::optional<entry_layout> read_entry_layout(std::string_view line) {
    if (line.empty() || line[0] == ' ' || line[0] == '\t') return std::nullopt;
    // The name may hold spaces: try each run of spaces after it, the first that fits wins.
    for (std::size_t at = 1; at < line.size(); ++at) {
        if (line[at] != ' ' || line[at - 1] == ' ') continue;
        std::optional<std::size_t> date_end = size_and_date_end(line, at, separators::list_builder);
        const bool builders = date_end.has_value();
        if (!date_end && ends_with_extension(line.substr(0, at))) {
            date_end = size_and_date_end(line, at, separators::typed);
        }
        if (!date_end) continue;
        return entry_layout{at, *date_end, *date_end + run_length(line, *date_end, line.size(), is_space),
                            builders && *date_end == standard_date_end};
    }
    return std::nullopt;
}

std::optional<std::size_t> laid_out_text_start(std::string_view line) {
    std::optional<entry_layout> layout = read_entry_layout(line);
    if (!layout || layout->standard) return std::nullopt;
    return layout->text_start;
}

std::string_view entry_description_text(std::string_view line, std::size_t column, std::size_t width) {
    std::optional<std::size_t> start = laid_out_text_start(line);
    if (!start) return description_text(line, column, width);
    return trimmed_text(line.substr(*start), width);
}

std::string_view entry_line_name(std::string_view line) {
    if (std::optional<entry_layout> layout = read_entry_layout(line)) return line.substr(0, layout->name_end);
    return line.substr(0, std::min(line.find_first_of(" \t"), line.size()));
}
