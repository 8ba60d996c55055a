// The composition of console messages, the same on every platform.
#include "console.h"

void console_print(std::FILE* stream, std::string_view format, std::initializer_list<std::string_view> values) {
    console_emit(stream, console_message(format, values));
}

std::string console_message(std::string_view format, std::initializer_list<std::string_view> values) {
    std::string out;
    const std::string_view* value = values.begin();
    std::string_view rest = format;
    for (;;) {
        std::string_view::size_type mark = rest.find("%s");
        if (mark == std::string_view::npos || value == values.end()) break;
        out += console_text(rest.substr(0, mark));
        out += console_value(*value++);
        rest.remove_prefix(mark + 2);
    }
    out += console_text(rest);
    return out;
}
