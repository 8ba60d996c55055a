// Console output of the programs' own messages, which are code page 437
// texts: on a UTF-8 locale their bytes 0x80-0xFF are converted to UTF-8,
// otherwise they are written unchanged. Values put into a message are never converted.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

// Reads the locale's character set from the environment (LC_CTYPE only), and
// makes standard output line-buffered when it is not a terminal.
void console_init();
bool console_is_utf8();

// `cp437` converted for the console (UTF-8 when the locale asks for it).
std::string console_text(std::string_view cp437);
std::string cp437_to_utf8(std::string_view cp437);

// Writes `format` to `stream`, each "%s" replaced by the next value unchanged.
void console_print(std::FILE* stream, std::string_view format, std::initializer_list<std::string_view> values = {});
