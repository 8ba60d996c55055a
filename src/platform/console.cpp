// The composition of console messages, the same on every platform.
#include "console.h"

namespace {

// `text` as the console shows it: our own pieces through console_text, values through console_value.
std::string console_shown(const message_text& text) {
    std::string out;
    for (const message_text::piece& part : text.pieces()) out += part.value ? console_value(part.bytes) : console_text(part.bytes);
    return out;
}

}  // namespace

void message_argument::show(std::string& out) const {
    if (text_ != nullptr) out += console_shown(*text_);
    else out += own_ ? console_text(bytes_) : console_value(bytes_);
}

void console_print(std::FILE* stream, std::string_view format, std::initializer_list<message_argument> values) {
    console_emit(stream, console_message(format, values));
}

std::string console_message(std::string_view format, std::initializer_list<message_argument> values) {
    std::string out;
    const message_argument* value = values.begin();
    std::string_view rest = format;
    for (;;) {
        std::string_view::size_type mark = rest.find("%s");
        if (mark == std::string_view::npos || value == values.end()) break;
        out += console_text(rest.substr(0, mark));
        (value++)->show(out);
        rest.remove_prefix(mark + 2);
    }
    out += console_text(rest);
    return out;
}
