// Fuzz target: the file-list lookup and the description rule, over any list.
#include <algorithm>
#include <cstdlib>

#include "ascii_case.h"
#include "description_builder.h"
#include "entry_rule.h"
#include "list_index.h"
#include "fuzz_support.h"
#include "pcboard_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    memory_file list(data, size);
    if (!list.ok()) return 0;
    auto reader = dos_text_reader::open_list(list.path(), letter_case::exact);
    if (!reader) return 0;
    const description_settings settings[] = {built_in_settings, {34, 45, 1}};
    line_view line;
    std::string copied;
    for (int entries = 0; reader->read_line(line, list_read_limit) == read_status::line; ++entries) {
        if (line.text.size() + (line.has_newline ? 1 : 0) > list_read_limit) std::abort();
        std::string_view text = description_text(line.text, 34, 45);
        if (text.size() > 45 || (!text.empty() && (text.back() == ' ' || text.front() == ' '))) std::abort();
        copied.assign(line.text);
        if (line.has_newline) copied += '\n';
        if (name_token_equals(line.text, line.has_newline, "GAME") != (ascii_upper(name_token(copied)) == "GAME")) {
            std::abort();
        }
        std::string_view entry_text = entry_description_text(line.text, 34, 45);
        if (entry_text.size() > 45 || (!entry_text.empty() && (entry_text.back() == ' ' || entry_text.front() == ' '))) {
            std::abort();
        }
        if (entries % 7 == 0) {
            std::string description;
            copy_description(*reader, copied, description, settings[entries % 2]);
        }
    }
    // Passing over lines gives the same lines as reading them all and keeping those that begin right.
    auto all = dos_text_reader::open_list(list.path(), letter_case::exact);
    auto some = dos_text_reader::open_list(list.path(), letter_case::exact);
    line_view kept;
    std::string expected;
    for (;;) {
        read_status status = all->read_line(line, list_read_limit);
        if (status != read_status::line) {
            if (some->read_line_starting_with(kept, list_read_limit, ".Gg") != status) std::abort();
            break;
        }
        const char first = line.text.empty() ? '\n' : line.text[0];
        if (!(line.text.empty() && !line.has_newline) && first != '.' && first != 'G' && first != 'g') continue;
        expected.assign(line.text);
        if (some->read_line_starting_with(kept, list_read_limit, ".Gg") != read_status::line) std::abort();
        if (kept.text != expected || kept.has_newline != line.has_newline) std::abort();
    }
    // A lookup through the index finds what ranking every line finds.
    auto indexed = dos_text_reader::open_list(list.path(), letter_case::exact);
    list_index index;
    std::string first_name(entry_line_name(std::string_view(reinterpret_cast<const char*>(data),
                                                            std::min<std::size_t>(size, 40))));
    first_name = first_name.substr(0, first_name.find('\n'));
    for (const std::string& file_name : {std::string("GAME.ZIP"), std::string("game.zip"), first_name,
                                         ascii_upper(first_name)}) {
        const entry_names names{file_name, file_name.substr(0, file_name.find('.'))};
        const std::string expected_text = description_by_the_rule(list.path(), names);
        found_entry found = find_entry(*indexed, index, names, built_in_settings);
        if (found.status == read_status::error) std::abort();
        if ((found.status == read_status::line ? found.description : "<none>") != expected_text) std::abort();
    }
    return 0;
}
