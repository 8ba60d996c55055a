// Name matching with the MS-DOS wildcards * and ?, without regard to ASCII case.
// Pattern and name are each split at their last '.' into base and extension;
// '?' matches one character (trailing ones may match nothing), '*' the rest of its half.
#pragma once

#include <string_view>

#include "ascii_case.h"

bool wildcard_match(std::string_view pattern, std::string_view name);
bool has_wildcards(std::string_view text);
