// Description lookup in the PCBoard file list and the FILE_ID.DIZ builder.
#include "description_builder.h"

#include <cerrno>

#include "archive_update.h"
#include "pcboard_list.h"
#include "ztag_values.h"

copy_outcome copy_description(dos_text_reader& list, std::string& line, dos_text_writer& out,
                              const description_settings& settings) {
    // The matched entry line may have a prefix wider than the usual 33 columns;
    // the line after it, taken in its place, and continuation lines never do.
    bool entry_line = true;
    if (settings.description_on_next_line) {
        read_status status = list.read_line(line, list_read_limit);
        if (status == read_status::end_of_file) return copy_outcome::done;
        if (status == read_status::error) return copy_outcome::read_error;
        entry_line = false;
    }
    for (;; entry_line = false) {
        std::string_view text =
            entry_line ? entry_description_text(line, settings.description_column, settings.description_width)
                       : description_text(line, settings.description_column, settings.description_width);
        if (!text.empty()) {
            out.write(text);
            out.write("\n");
        }
        read_status status = list.read_line(line, list_read_limit);
        if (status == read_status::end_of_file) return copy_outcome::done;
        if (status == read_status::error) return copy_outcome::read_error;
        if (line[0] != ' ' && line[0] != '\t') return copy_outcome::done;
    }
}

void find_list_entry(const std::string& base_name) {
    list_stream = dos_text_reader::open(file_list_path, letter_case::any);
    if (!list_stream) fatal_error(1);
    line_view line;
    read_status status = find_entry_line(*list_stream, file_list_index, base_name, list_read_limit, line);
    if (status == read_status::error) fatal_error(3);
    if (status == read_status::line) {
        list_line.assign(line.text);
        if (line.has_newline) list_line += '\n';
        write_description_file();
        // Closed before the hooks run, which may replace the list (Windows replaces no open file).
        list_stream.reset();
        update_archive();
    }
    list_stream.reset();
}

void write_description_file() {
    description_stream = dos_text_writer::create(description_file_name);
    if (!description_stream) fatal_error(2);
    if (copy_description(*list_stream, list_line, *description_stream, built_in_settings) == copy_outcome::read_error) {
        fatal_error(3);
    }
    // A description that did not fully reach the disk must not go into the archive.
    if (!description_stream->close()) fatal_error(2);
    description_stream.reset();
}
