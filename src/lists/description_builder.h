// The FILE_ID.DIZ builder: the description text of a file-list entry, by
// the reading rules of the list and the builder's three settings.
#pragma once

#include <string>

#include "dos_text_file.h"

struct description_settings {
    std::size_t description_column;
    std::size_t description_width;
    int description_on_next_line;
};

// Fixed when the program is built.
constexpr description_settings built_in_settings{34, 45, 0};

// Characters taken by one read of the file list, the newline counted.
constexpr std::size_t list_read_limit = 126;

enum class copy_outcome {
    end_of_list,  // the list ended the description
    next_line,    // a line that is no continuation ended it; it is left in `line`
    read_error,
};

// Appends to `text` the description of the entry whose line is in `line`
// (the list just after it), each of its lines followed by '\n', reading on
// while lines begin with a space or a tab.
copy_outcome copy_description(dos_text_reader& list, std::string& line, std::string& text,
                              const description_settings& settings);
