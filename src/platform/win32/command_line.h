// Command lines for CreateProcessW, which takes one line that the started
// program splits again: a program's arguments quoted by the rules of
// CommandLineToArgvW, and a batch file's line for cmd.exe quoted as the Rust
// standard library quotes it since 1.77.2 (after the 2024 faults in which
// cmd.exe re-read a quoted argument). The text is UTF-8. Windows only.
#pragma once

#include <optional>
#include <string>
#include <vector>

// Appends `argument` so that CommandLineToArgvW gives it back whole: quoted
// when empty or holding a space, a tab or a quote; inside the quotes 2n+1
// backslashes before a literal quote and 2n before the closing one.
void append_program_argument(std::string& line, const std::string& argument);
// The line of `program` (a full path, which holds no quote) and its arguments.
std::string program_command_line(const std::string& program, const std::vector<std::string>& arguments);

// Appends `argument` as a batch file's argument: quoted when empty, ending
// with '\', or holding any ASCII character but letters, digits and
// #$*+-./:?@\_, or a control character; inside, a quote doubled. A '%' or a
// CR never reaches it: batch_command_line refuses them.
void append_batch_argument(std::string& line, const std::string& argument);

// The line on which `shell` (cmd.exe) runs the batch file `script` with
// `argument`: shell /e:ON /v:OFF /d /c ""script" argument". Nothing when the
// script's path holds a quote or a '%' or ends with '\', or the argument holds
// a CR, an LF, a NUL, a '%' or a quote: wine's cmd.exe expands '%' once more
// inside the batch file, where no quoting can reach it.
std::optional<std::string> batch_command_line(const std::string& shell, const std::string& script,
                                              const std::string& argument);
