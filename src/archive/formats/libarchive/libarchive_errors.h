// The short English reason given for a member that libarchive failed to
// read, from libarchive's error text: "damaged (CRC)", "encrypted",
// libarchive's own words for what it does not support, or "damaged".
// Uses nothing but the standard library.
#pragma once

#include <string>

namespace libarchive_glue {

std::string member_failure_reason(const std::string& libarchive_error);

// libarchive's error text made short enough for a message line.
std::string shortened_error(const std::string& libarchive_error);

}  // namespace libarchive_glue
