// Code page 437, the MS-DOS character set in which the programs' texts and
// lists are written, and its conversions to and from UTF-8. Pure.
#pragma once

#include <string>
#include <string_view>

// The byte that ends an MS-DOS text where it stands, on reading (Ctrl-Z).
constexpr char ctrl_z = 0x1A;

std::string cp437_to_utf8(std::string_view cp437);
// UTF-8 text in code page 437; each character the code page cannot spell,
// and each byte that is no part of a UTF-8 character, becomes '?'.
std::string utf8_to_cp437(std::string_view utf8);
// The Unicode code point of a code page 437 byte.
char32_t cp437_code_point(unsigned char byte);
// Whether the text is well-formed UTF-8 throughout (ASCII is).
bool is_utf8(std::string_view text);
// Whether code page 437 spells every character of the UTF-8 text, so that
// utf8_to_cp437 gives it back whole, with no '?' standing for another.
bool cp437_spells(std::string_view utf8);
