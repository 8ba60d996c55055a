// The scan that ZLIST and ZINDENT share: the command line, the output, the
// directory search, the extraction of each file's FILE_ID.DIZ into the
// current directory and the reading of its lines. Each program hands it its writer.
#pragma once

#include <cstddef>
#include <string_view>

#include "directory_search.h"
#include "dos_text_file.h"

// Characters taken by a description read other than ZLIST's first.
constexpr std::size_t description_read_limit = 127;

class list_writer {
public:
    virtual ~list_writer() = default;
    // The program's name, as a user types it.
    virtual const char* program_name() const = 0;
    // The usage text that --help shows, in code page 437.
    virtual const char* usage_text() const = 0;
    // Characters taken by the first read of a description.
    virtual std::size_t first_read_limit() const = 0;
    // Called for each listed file before its description is extracted.
    virtual void before_extraction(const search_record& match, dos_text_writer& out) = 0;
    // Called when the file gave no FILE_ID.DIZ.
    virtual void no_description(dos_text_writer& out) = 0;
    // Called for each read of the description, its line end cut off; `first` for the first read.
    virtual void description_line(std::string_view text, bool first, dos_text_writer& out) = 0;
};

// Runs the whole program; returns its exit code.
int run_list_scan(int argc, char** argv, list_writer& writer);
