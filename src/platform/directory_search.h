// Wildcard directory search. A search takes the matching entries of its
// directory when it starts ("." and ".." never, which name no file of the
// directory: `?` matches no name there), sorted by name in byte order, and
// yields them one by one; entries made later are never met. One
// implementation per platform (posix/directory_search.cpp) beside the common
// part (directory_search.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file_io.h"

// How much the search tells of each entry.
enum class search_detail {
    full,   // its attributes, date, time and size (a link's of the file it names)
    // What the directory itself tells where it can (POSIX: the entry's type),
    // so that a plain file costs no look of its own: the directory, hidden
    // and archive bits and whether it is a link; a plain file's date, time
    // and size stay 0, for the caller to take from the file it opens
    // (describe_open_file). Any other entry is described in full.
    kinds,
};

struct search_record {
    std::string name;           // the entry's real name
    std::uint8_t attribute = 0;
    std::uint16_t time = 0;     // last write, MS-DOS form
    std::uint16_t date = 0;
    std::uint64_t size = 0;
    bool symbolic_link = false;  // the entry is a link (its facts above are of the file it names)

    // The search's own state.
    std::string directory;      // the searched directory as the file system spells it, with a closing separator
    search_detail detail = search_detail::full;
    std::vector<std::string> pending;
    std::vector<entry_kind> pending_kinds;  // beside `pending`, where the system tells them as it lists (POSIX)
    std::size_t next = 0;
};

// Fills `record` with the first entry that matches the last component of
// `pattern_path`, whatever its attributes (every caller admits all and skips
// what it does not want); false when there is none or the directory cannot be read.
bool find_first(const std::string& pattern_path, search_record& record, search_detail detail = search_detail::full);
bool find_next(search_record& record);
// The names of the entries that match, sorted in byte order, without a look
// at each entry: for a scan that wants a few names out of a large directory.
// Empty when there is none or the directory cannot be read.
std::vector<std::string> matching_names(const std::string& pattern_path);
// Describes the record's entry again, as it stands now (another run may have
// changed it since the search met it); false when it has gone.
bool refresh_entry(search_record& record);
// Gives the record the size and date of the file it names as it stands open
// (`facts`, read from its handle): those of the version a run reads.
void describe_open_file(search_record& record, const entry_facts& facts);
