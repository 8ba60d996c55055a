// Test stand-in for the command shell named by COMSPEC: appends its own
// command line (UTF-8) to the file named by ZTOOLS_SHELL_LOG, then runs the
// system's cmd.exe with the same arguments, as typed, and hands back its exit code.
#include <string>

#include "standin.h"

namespace {

// The command line after the program's name, as it was written.
std::wstring arguments_as_written(const std::wstring& line) {
    std::size_t at = 0;
    if (!line.empty() && line[0] == L'"') {
        at = line.find(L'"', 1);
        at = at == std::wstring::npos ? line.size() : at + 1;
    } else {
        at = line.find_first_of(L" \t");
        if (at == std::wstring::npos) at = line.size();
    }
    while (at < line.size() && (line[at] == L' ' || line[at] == L'\t')) ++at;
    return line.substr(at);
}

}  // namespace

int wmain() {
    const std::wstring line = GetCommandLineW();
    append_log(L"ZTOOLS_SHELL_LOG", utf8(line));
    const std::wstring shell = system_directory() + L"\\cmd.exe";
    return run_and_wait(shell, quote_argument(shell) + L" " + arguments_as_written(line));
}
