// The line ends of a hook's text.
#include "script_text.h"

#include "file_facts.h"

namespace {

constexpr std::size_t first_line_most = 4096;

}  // namespace

bool has_dos_line_ends(const std::string& path) {
    // A first line longer than 4096 bytes shows no newline here and counts as false. The test for
    // newline 0 keeps `first_line` non-empty, as back() needs.
    const std::string start = read_file_start(path, first_line_most);
    const std::string::size_type newline = start.find('\n');
    if (newline == std::string::npos || newline == 0) return false;
    const std::string first_line = start.substr(0, newline);
    return first_line.find('\0') == std::string::npos && first_line.back() == '\r';
}
