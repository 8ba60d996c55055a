// Quoting of command lines for programs and for batch files.
#include "command_line.h"

#include <cstring>

namespace {

// Whether the UTF-8 text holds a C1 control character (U+0080 to U+009F).
bool has_c1_control(const std::string& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) == 0xC2 && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80) {
            return true;
        }
    }
    return false;
}

bool batch_argument_needs_quotes(const std::string& argument) {
    if (argument.empty() || argument.back() == '\\' || has_c1_control(argument)) return true;
    for (char c : argument) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) continue;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           std::strchr("#$*+-./:?@\\_", c) != nullptr;
        if (!plain || byte < 0x20 || byte == 0x7F) return true;
    }
    return false;
}

}  // namespace

void append_program_argument(std::string& line, const std::string& argument) {
    const bool quote = argument.empty() || argument.find_first_of(" \t\"") != std::string::npos;
    if (quote) line += '"';
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
        } else {
            if (c == '"') line.append(backslashes + 1, '\\');
            backslashes = 0;
        }
        line += c;
    }
    if (quote) {
        line.append(backslashes, '\\');
        line += '"';
    }
}

std::string program_command_line(const std::string& program, const std::vector<std::string>& arguments) {
    // The program's own name is read up to its closing quote, without backslash rules.
    const bool quote = program.find_first_of(" \t") != std::string::npos;
    std::string line = quote ? '"' + program + '"' : program;
    for (const std::string& argument : arguments) {
        line += ' ';
        append_program_argument(line, argument);
    }
    return line;
}

void append_batch_argument(std::string& line, const std::string& argument) {
    const bool quote = batch_argument_needs_quotes(argument);
    if (quote) line += '"';
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
        } else {
            if (c == '"') {
                line.append(backslashes, '\\');
                line += '"';
            }
            backslashes = 0;
        }
        line += c;
    }
    if (quote) {
        line.append(backslashes, '\\');
        line += '"';
    }
}

std::optional<std::string> batch_command_line(const std::string& shell, const std::string& script,
                                              const std::string& argument) {
    if (script.find_first_of("\"%") != std::string::npos || script.empty() || script.back() == '\\') {
        return std::nullopt;
    }
    if (argument.find_first_of(std::string("\r\n%\"\0", 5)) != std::string::npos) return std::nullopt;
    std::string line = program_command_line(shell, {});
    line += " /e:ON /v:OFF /d /c \"\"" + script + "\" ";
    append_batch_argument(line, argument);
    line += '"';
    return line;
}
