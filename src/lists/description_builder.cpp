// The description of a file-list entry, as it goes into FILE_ID.DIZ.
#include "description_builder.h"

#include "pcboard_list.h"

copy_outcome copy_description(dos_text_reader& list, std::string& line, std::string& text,
                              const description_settings& settings) {
    // The matched entry line may have a prefix other than the usual 33 columns
    // (wider, or typed with single spaces); the line after it, taken in its
    // place, and continuation lines never do.
    bool entry_line = true;
    if (settings.description_on_next_line) {
        read_status status = list.read_line(line, list_read_limit);
        if (status == read_status::end_of_file) return copy_outcome::end_of_list;
        if (status == read_status::error) return copy_outcome::read_error;
        entry_line = false;
    }
    for (;; entry_line = false) {
        std::string_view line_text =
            entry_line ? entry_description_text(line, settings.description_column, settings.description_width)
                       : description_text(line, settings.description_column, settings.description_width);
        if (!line_text.empty()) {
            text += line_text;
            text += '\n';
        }
        read_status status = list.read_line(line, list_read_limit);
        if (status == read_status::end_of_file) return copy_outcome::end_of_list;
        if (status == read_status::error) return copy_outcome::read_error;
        if (line[0] != ' ' && line[0] != '\t') return copy_outcome::next_line;
    }
}
