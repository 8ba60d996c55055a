// A found file's name as the listers write it into a list: in code page 437.
#pragma once

#include <string>

#include "directory_search.h"

// The name of the record's file as a list spells it (name_for_list); one
// with a character that code page 437 lacks, written '?', is said on
// standard error, naming the file.
std::string listed_name(const search_record& match);
