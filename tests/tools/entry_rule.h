// The file-list look-up as its rule says it, for the tests to compare with:
// every line read from the start and ranked, the first line of the best rank
// taken, its description copied from there. "<none>" when no line names the archive.
#pragma once

#include <string>

#include "description_builder.h"
#include "list_index.h"

inline std::string description_by_the_rule(const std::string& path, const entry_names& names) {
    auto list = dos_text_reader::open_list(path, letter_case::exact);
    if (!list) return "<none>";
    line_view line;
    std::uint64_t best_offset = 0;
    entry_match best = entry_match::none;
    for (std::uint64_t offset = list->offset(); list->read_line(line, list_read_limit) == read_status::line;
         offset = list->offset()) {
        const entry_match match = match_of(line, names);
        if (match < best) {
            best = match;
            best_offset = offset;
        }
    }
    if (best == entry_match::none) return "<none>";
    list->seek(best_offset);
    std::string entry_line;
    list->read_line(entry_line, list_read_limit);
    std::string text;
    copy_description(*list, entry_line, text, built_in_settings);
    return text;
}
