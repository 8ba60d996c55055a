// The console on POSIX: a terminal on a UTF-8 locale is written UTF-8, any
// other terminal, file or pipe the code page 437 bytes themselves.
#include "console.h"

#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>

#include "whole_io.h"

namespace {

bool utf8_console = false;

}  // namespace

void console_init() {
    // Into a log or a pipe, each line goes out as it is written, so that a run
    // that is stopped, even by SIGKILL, has said what it did.
    if (!isatty(STDOUT_FILENO)) std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    utf8_console = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

std::string console_text(std::string_view cp437) {
    return utf8_console ? cp437_to_utf8(cp437) : std::string(cp437);
}

// Names and paths are the file system's own bytes: shown as they are.
std::string console_value(std::string_view value) { return std::string(value); }

std::string name_for_list(std::string_view name) {
    return is_utf8(name) ? utf8_to_cp437(name) : std::string(name);
}

bool list_spells_name(std::string_view name) { return !is_utf8(name) || cp437_spells(name); }

void console_emit(std::FILE* stream, const std::string& text) { std::fwrite(text.data(), 1, text.size(), stream); }

bool console_converts_standard_output() { return utf8_console && isatty(STDOUT_FILENO); }

file_error console_write_standard_output(std::string_view cp437) {
    const std::string shown = cp437_to_utf8(cp437);
    return write_whole(STDOUT_FILENO, shown.data(), shown.size()) ? file_error{} : file_error{errno};
}
