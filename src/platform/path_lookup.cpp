// The platforms' common part of the path lookup.
#include "path_lookup.h"

bool file_exists(const std::string& path, letter_case rule) { return resolve_path(path, rule).has_value(); }
