// ZTAG's file-list reading alone: for each base name given, opens the list
// and reads it from the top until the name's entry line, as ZTAG does for
// every archive it looks up. Prints how many names it found.
#include <cstdio>
#include <string>

#include "dos_text.h"
#include "pcboard_list.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    int found = 0;
    line_view line;
    for (int i = 2; i < argc; ++i) {
        const std::string base_name = argv[i];
        auto list = dos_text_reader::open(argv[1], letter_case::exact);
        if (!list) return 1;
        const std::string first_chars = std::string(".") + base_name[0];
        while (list->read_line_starting_with(line, 126, first_chars) == read_status::line) {
            if (name_token_equals(line.text, line.has_newline, base_name)) {
                ++found;
                break;
            }
        }
    }
    std::printf("%d\n", found);
    return 0;
}
