// The look-up of an archive's entry in the file list, and an index of the
// list's lines by name and by name token, so that the list is read once
// however many archives are looked up. The index keeps hashes and offsets
// only, never the list's text, and is read again when the list has changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "description_builder.h"
#include "dos_text_file.h"
#include "pcboard_list.h"

// What an archive is looked up by: its whole file name and its base name.
struct entry_names {
    std::string file_name;  // GAME.ZIP
    std::string base_name;  // GAME
};

// How well a list line names an archive, the best first: its name is the
// archive's file name byte for byte, or without regard to ASCII case, or its
// name token is the base name (in any case). The first line of the best kind wins.
enum class entry_match { file_name = 1, file_name_any_case = 2, base_name = 3, none = 4 };
entry_match match_of(line_view line, const entry_names& names);

class list_index {
public:
    // Whether the index can answer for these names. Base names that a
    // continuation line could match (empty, or beginning with a space or a tab) cannot.
    static bool answers_for(const entry_names& names);

    // Makes the index current for the list open in `list` (read again from its
    // start when it is not the list last indexed); false on a read error.
    bool make_current(dos_text_reader& list, std::size_t read_limit);

    // The offsets of the lines whose name may equal `file_name` in any case
    // (its hash does), in list order.
    std::vector<std::uint64_t> name_candidates(std::string_view file_name) const;
    // The offset of the first line whose token may equal `base_name` (its hash
    // does), or nothing when no line's token does.
    std::optional<std::uint64_t> first_token_candidate(std::string_view base_name) const;

private:
    static std::uint64_t text_hash(std::string_view text, bool has_newline);
    bool build(dos_text_reader& list, std::size_t read_limit);

    std::optional<file_identity> indexed_;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> tokens_;  // (token hash, offset), by hash, the first of each
    std::vector<std::pair<std::uint64_t, std::uint64_t>> names_;   // (name hash, offset), by hash then offset
};

// The archive's entry in the list: its description text (lines ending with
// '\n', as the builder wrote them), or `end_of_file` when no line names the
// archive, or `error` on a read error.
struct found_entry {
    read_status status = read_status::end_of_file;
    std::string description;
};

// Looks the archive up in `list`: through `index` where it can answer, and
// by reading the list once from where it stands where it cannot (a pipe).
found_entry find_entry(dos_text_reader& list, list_index& index, const entry_names& names,
                       const description_settings& settings);
