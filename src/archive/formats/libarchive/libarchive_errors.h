// Our own reason for a member that libarchive failed to read, from
// libarchive's error text (format_texts.h): damaged (CRC), encrypted, a
// method not supported, or damaged. Uses nothing but the standard library
// and the readers' texts.
#pragma once

#include <string>

namespace libarchive_glue {

std::string member_failure_reason(const std::string& libarchive_error);

// libarchive's error text made short enough for a line, for the tests'
// decodings of every member (member_decoding.h); no message shows it.
std::string shortened_error(const std::string& libarchive_error);

}  // namespace libarchive_glue
