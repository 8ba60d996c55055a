// The console on Windows: a console shows code page 437 right whatever its
// own code page (850 in France, which lacks some box characters), as UTF-16
// through WriteConsoleW; files and pipes get the bytes unchanged. Names are
// UTF-8 inside the programs and shown in code page 437.
#include "console.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <io.h>

#include "transfer.h"
#include "win32_error.h"

namespace {

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

bool write_console(HANDLE handle, std::string_view cp437) {
    std::wstring text;
    text.reserve(cp437.size());
    for (char c : cp437) text += static_cast<wchar_t>(cp437_code_point(static_cast<unsigned char>(c)));
    if (!transfer_whole(text.size(), 16384, [&](std::size_t done, DWORD part, DWORD& moved) {
            return WriteConsoleW(handle, text.data() + done, part, &moved, nullptr) != 0;
        })) {
        return false;
    }
    return true;
}

}  // namespace

void console_init() {
    // Into a log or a pipe each message goes out whole as it is written, so
    // that a run that is stopped has said what it did; msvcrt has no line
    // buffering, and every message is written at once.
    if (!is_console(GetStdHandle(STD_OUTPUT_HANDLE))) std::setvbuf(stdout, nullptr, _IONBF, 0);
    // msvcrt buffers standard error too when it is a file: a wait would be said only once it is over.
    if (!is_console(GetStdHandle(STD_ERROR_HANDLE))) std::setvbuf(stderr, nullptr, _IONBF, 0);
}

std::string console_text(std::string_view cp437) { return std::string(cp437); }

std::string console_value(std::string_view value) { return utf8_to_cp437(value); }

std::string name_for_list(std::string_view name) { return utf8_to_cp437(name); }

bool list_spells_name(std::string_view name) { return cp437_spells(name); }

void console_emit(std::FILE* stream, const std::string& text) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (!is_console(handle)) {
        // msvcrt's text mode writes each newline as CR LF, as MS-DOS programs wrote their messages.
        std::fwrite(text.data(), 1, text.size(), stream);
        std::fflush(stream);
        return;
    }
    std::fflush(stream);
    write_console(handle, text);
}

bool console_converts_standard_output() { return is_console(GetStdHandle(STD_OUTPUT_HANDLE)); }

file_error console_write_standard_output(std::string_view cp437) {
    return write_console(GetStdHandle(STD_OUTPUT_HANDLE), cp437) ? file_error{} : last_file_error();
}
