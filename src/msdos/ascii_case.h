// ASCII letter case, the one rule by which the programs compare names and
// upper-case arguments: only a-z and A-Z change, every other byte (code page
// 437 letters included) stays as it is.
#pragma once

#include <string>
#include <string_view>

char ascii_upper(char c);
char ascii_lower(char c);
std::string ascii_upper(std::string_view text);
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);
