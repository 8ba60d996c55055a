// The PCBoard file-list layout.
#include "pcboard_list.h"

#include <cstdio>
#include <vector>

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
    if (rest.size() >= base_name.size() && rest.compare(0, base_name.size(), base_name) == 0) {
        // The token starts with the base name; it is the base name if a '.' or the line's end follows.
        if (rest.size() > base_name.size()) return rest[base_name.size()] == '.';
        return !has_newline;
    }
    // No further dot: the token runs on to the end of the line, its newline included.
    return has_newline && base_name.size() == rest.size() + 1 && base_name.back() == '\n' &&
           base_name.compare(0, rest.size(), rest) == 0;
}

std::string_view description_text(std::string_view line, std::size_t column, std::size_t width) {
    if (column == 0 || line.size() < column) return {};
    std::string_view text = line.substr(column - 1);
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    text = text.substr(0, text.find('\n'));
    text = text.substr(0, width);
    std::string_view::size_type last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}
