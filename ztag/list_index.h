// An index of the file list's lines by name token, so that the list is read
// once however many archives are looked up. It keeps hashes and offsets only,
// never the list's text, and is read again when the list has changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos_text.h"
#include "pcboard_list.h"

class list_index {
public:
    // Whether the index can answer for `base_name`. Names that a continuation
    // line could match (empty, or beginning with a space or a tab) cannot.
    static bool answers_for(std::string_view base_name);

    // Makes the index current for the list open in `list` (read again from its
    // start when it is not the list last indexed); false on a read error.
    bool make_current(dos_text_reader& list, std::size_t read_limit);

    // The offset of the first line whose token may equal `base_name` (its hash
    // does), or nothing when no line's token does.
    std::optional<std::uint64_t> first_candidate(std::string_view base_name) const;

private:
    static std::uint64_t token_hash(std::string_view token, bool has_newline);
    bool build(dos_text_reader& list, std::size_t read_limit);

    std::optional<file_identity> indexed_;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> lines_;  // (token hash, offset), by hash
};

// Reads into `line` the first line of `list` whose name token equals
// `base_name` (without regard to ASCII case), through `index` where it can
// answer and by reading the list from its start where it cannot. `end_of_file`
// when no line matches, `error` on a read error.
read_status find_entry_line(dos_text_reader& list, list_index& index, const std::string& base_name,
                            std::size_t read_limit, line_view& line);
