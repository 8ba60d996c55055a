// Shared pieces of the Windows test stand-ins: UTF-16 to UTF-8, an argument
// quoted by CommandLineToArgvW's rules, a program started and waited for, and
// a line appended to a log file named by an environment variable.
#pragma once

#include <windows.h>

#include <string>

inline std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// No quotes unless needed; inside quotes, the backslashes before a quote
// (or before the closing one) doubled, and each quote escaped.
inline std::wstring quote_argument(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

inline std::wstring environment_value(const wchar_t* name) {
    wchar_t buffer[32768];
    const DWORD size = GetEnvironmentVariableW(name, buffer, 32768);
    return size == 0 || size >= 32768 ? std::wstring() : std::wstring(buffer, size);
}

inline std::wstring own_path() {
    wchar_t buffer[32768];
    const DWORD size = GetModuleFileNameW(nullptr, buffer, 32768);
    return std::wstring(buffer, size);
}

inline std::wstring system_directory() {
    wchar_t buffer[MAX_PATH];
    const UINT size = GetSystemDirectoryW(buffer, MAX_PATH);
    return std::wstring(buffer, size);
}

// Appends `line` and a newline to the file that the variable names, if it names one.
inline void append_log(const wchar_t* variable, const std::string& line) {
    const std::wstring path = environment_value(variable);
    if (path.empty()) return;
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

// Starts the program with the command line, our standard handles inherited,
// and waits for it: its exit code, or 255 when it cannot start.
inline int run_and_wait(const std::wstring& program, std::wstring command_line) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    const DWORD which[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE* targets[3] = {&startup.hStdInput, &startup.hStdOutput, &startup.hStdError};
    for (int i = 0; i < 3; ++i) {
        *targets[i] = GetStdHandle(which[i]);
        SetHandleInformation(*targets[i], HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return 255;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 255;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}
