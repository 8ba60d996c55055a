// The parts of the directory search that find_first and find_next share,
// for the search's own files alone. The platform's (posix/directory_search.cpp):
// fills the record's entry fields for the entry `name` of the record's
// directory; false when it has gone since the search started. The common one
// (directory_search.cpp): sorts the names that find_first took into
// `pending` and yields the first.
#pragma once

#include <string>

#include "directory_search.h"

bool describe_entry(search_record& record, const std::string& name);
bool begin_yielding(search_record& record, const std::string& directory);
