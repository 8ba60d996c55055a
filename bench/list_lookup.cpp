// ZTAG's file-list reading alone: for each archive name given, opens the
// list and finds the archive's entry as ZTAG does for every archive it looks
// up (through the index it keeps from one lookup to the next). Prints how
// many names it found.
#include <cstdio>
#include <string>

#include "description_builder.h"
#include "list_index.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    int found = 0;
    list_index index;
    for (int i = 2; i < argc; ++i) {
        auto list = dos_text_reader::open(argv[1], letter_case::exact);
        if (!list) return 1;
        const std::string name = argv[i];
        found_entry entry = find_entry(*list, index, {name, name.substr(0, name.find('.'))}, built_in_settings);
        if (entry.status == read_status::error) return 1;
        if (entry.status == read_status::line) ++found;
    }
    std::printf("%d\n", found);
    return 0;
}
