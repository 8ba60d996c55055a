// Console output of the programs' own messages, which are code page 437
// texts: on a terminal they are shown converted for it (UTF-8 on a UTF-8
// locale), to files and pipes their bytes go unchanged. One implementation
// per platform (posix/console.cpp) beside the common composition (console.cpp).
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "cp437.h"
#include "file_io.h"
#include "message_text.h"

// Reads the locale's character set from the environment (LC_CTYPE only), and
// makes standard output line-buffered when it is not a terminal.
void console_init();

// `cp437` converted for the console (UTF-8 when the locale asks for it).
std::string console_text(std::string_view cp437);
// A value put into a message (a name, a path, the system's words) as the console shows it.
std::string console_value(std::string_view value);
// A found name as a list spells it: in code page 437, '?' for a character
// that it lacks (see utf8_to_cp437). Names are UTF-8 text on Windows; on
// POSIX a name that is no UTF-8 text keeps its own bytes (a name copied from
// an MS-DOS disk, in its code page already).
std::string name_for_list(std::string_view name);
// Whether name_for_list spells `name` whole: false for a name with a
// character that code page 437 lacks, whose '?' would match other names.
bool list_spells_name(std::string_view name);

// What fills a message's "%s": a value (any string: a name, a path, the
// system's words), or words of our own (own_text, message_text), each shown
// as its kind is (message_text.h).
class message_argument {
public:
    message_argument(std::string_view value) : bytes_(value) {}
    message_argument(const std::string& value) : bytes_(value) {}
    message_argument(const char* value) : bytes_(value) {}
    message_argument(own_text text) : bytes_(text.cp437), own_(true) {}
    message_argument(const message_text& text) : text_(&text) {}
    // Appends it to `out` as the console shows it.
    void show(std::string& out) const;

private:
    std::string_view bytes_;
    bool own_ = false;
    const message_text* text_ = nullptr;
};


// Writes `format`, code page 437 text of our own, to `stream`, each "%s"
// replaced by the next argument.
void console_print(std::FILE* stream, std::string_view format, std::initializer_list<message_argument> values = {});
// The same message composed, for console_emit to write with others in one.
std::string console_message(std::string_view format, std::initializer_list<message_argument> values = {});
// Writes a composed message to `stream`.
void console_emit(std::FILE* stream, const std::string& text);

// Whether standard output is a terminal that shows code page 437 converted.
bool console_converts_standard_output();
// Writes code page 437 bytes to such a standard output, converted; the
// system's reason on failure.
file_error console_write_standard_output(std::string_view cp437);
