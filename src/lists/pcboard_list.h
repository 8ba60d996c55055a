// The PCBoard file-list layout: the entry line's name, size and date prefix,
// the continuation prefix, and the reading rules (name token, description
// text of a line) by which an entry is found and its description collected.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// "                               | ": 31 spaces, a bar and a space.
extern const char continuation_prefix[];

// The entry line's prefix from "%-12s %8ld  %2.2d-%02.2d-%02.2d  "; each
// width is a minimum, so a long name, a large size or a three-digit year widens it.
std::string entry_prefix(const std::string& name, std::uint64_t size, int month, int day, int year);

// The name token of a list line: after any leading '.', up to the next '.',
// or to the end of the line as read (its newline included) when there is none.
std::string_view name_token(std::string_view line);
// Whether the name token of a line read as `text` (its newline, if it had one,
// cut off and told by `has_newline`) equals `base_name` without regard to the
// case of ASCII letters: names on disk and in lists need not share a case.
bool name_token_equals(std::string_view text, bool has_newline, std::string_view base_name);

// The description text of a list line: from 1-based `column` with its leading
// spaces skipped, up to the newline, cut to `width` characters, trailing spaces removed.
std::string_view description_text(std::string_view line, std::size_t column, std::size_t width);

// How an entry line reads as name, size and date: 0-based offsets of the end
// of the name, of the end of the date, and of the text after the spaces that
// follow it. The separators are the list builder's (two spaces around the
// date) or, after a name that ends with an extension, one or more spaces as
// typed by hand. The name may hold spaces; nothing when the line does not read so.
// `standard` when the line is in the standard layout: the list builder's
// separators, the date at columns 24 to 31.
struct entry_layout {
    std::size_t name_end = 0;
    std::size_t date_end = 0;
    std::size_t text_start = 0;
    bool standard = false;
};
std::optional<entry_layout> read_entry_layout(std::string_view line);

// Where the text of an entry line starts when it reads as name, size and date
// but not in the standard layout: a prefix wider than 33 columns (a long
// name, a large size, a three-digit year), or one typed by hand with single
// spaces, whatever the name's length. The text start of its layout.
std::optional<std::size_t> laid_out_text_start(std::string_view line);

// The description text of an entry line: the text after its date where
// laid_out_text_start gives one, else from `column` (the standard layout,
// and lines that do not read as an entry); cut to `width`, trailing spaces removed.
std::string_view entry_description_text(std::string_view line, std::size_t column, std::size_t width);

// The name of the file that an entry line describes: the name of its layout
// when it reads as one, else the text before its first space or tab.
std::string_view entry_line_name(std::string_view line);
