// The parts of the directory search that the platforms give, for the
// search's own files alone (posix/directory_search.cpp). take_matching_names
// puts the names that match the pattern into `pending` (and where the system
// tells them as it lists, their kinds into `pending_kinds`) and the directory
// as the file system spells it into `directory`, unsorted and undescribed;
// false when the directory cannot be read. describe_entry fills the record's
// entry fields for the entry `name` of the record's directory, as much as
// the record's detail asks and `kind` (when known) allows; false when it has
// gone since the search started.
#pragma once

#include <optional>
#include <string>

#include "directory_search.h"

bool take_matching_names(const std::string& pattern_path, search_record& record);
bool describe_entry(search_record& record, const std::string& name, std::optional<entry_kind> kind);
