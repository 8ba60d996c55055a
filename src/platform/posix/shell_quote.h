// Quoting for the POSIX shell, by which the hooks are run.
#pragma once

#include <string>

// `text` as one shell word: in single quotes, a quote inside written as '\''.
std::string shell_quote(const std::string& text);
