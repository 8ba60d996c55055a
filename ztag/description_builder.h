// Description lookup in the PCBoard file list and the FILE_ID.DIZ builder.
#pragma once

#include <string>

#include "dos_text.h"

struct description_settings {
    std::size_t description_column;
    std::size_t description_width;
    int description_on_next_line;
};

// Fixed when the program is built.
constexpr description_settings built_in_settings{34, 45, 0};

// Characters taken by one read of the file list, the newline counted.
constexpr std::size_t list_read_limit = 126;

enum class copy_outcome { done, read_error };

// Writes the description of the entry whose line is in `line` (the list just
// after it) to `out`, reading on while lines begin with a space or a tab.
copy_outcome copy_description(dos_text_reader& list, std::string& line, dos_text_writer& out,
                              const description_settings& settings);

// Looks the base name up in the file list; on a match writes FILE_ID.DIZ and updates the archive.
void find_list_entry(const std::string& base_name);
void write_description_file();
