// ZTAG's file-list reading alone: for each base name given, opens the list
// and finds the name's entry line as ZTAG does for every archive it looks up
// (through the index it keeps from one lookup to the next). Prints how many
// names it found.
#include <cstdio>
#include <string>

#include "description_builder.h"
#include "list_index.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    int found = 0;
    list_index index;
    line_view line;
    for (int i = 2; i < argc; ++i) {
        auto list = dos_text_reader::open(argv[1], letter_case::exact);
        if (!list) return 1;
        read_status status = find_entry_line(*list, index, argv[i], list_read_limit, line);
        if (status == read_status::error) return 1;
        if (status == read_status::line) ++found;
    }
    std::printf("%d\n", found);
    return 0;
}
