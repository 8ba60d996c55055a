// A program for the command runner's tests to start: writes what it was
// given into the file named by its first argument (its other arguments in
// UTF-8, each followed by a NUL, then "|", then its standard input), says on
// standard output that it ran, and ends with the number of those arguments.
// With ZTOOLS_PROBE_HANDLE set to a handle's value, it writes "inherited"
// after its input when that value is a handle on a file named *handle-marker*.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    result.pop_back();
    return result;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 100;
    std::string report;
    for (int i = 2; i < argc; ++i) report += utf8(argv[i]) + '\0';
    report += '|';
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) {
        report.append(buffer, got);
    }
    if (const char* value = std::getenv("ZTOOLS_PROBE_HANDLE")) {
        const HANDLE handle = reinterpret_cast<HANDLE>(std::strtoull(value, nullptr, 16));
        wchar_t name[MAX_PATH] = L"";
        GetFinalPathNameByHandleW(handle, name, MAX_PATH, 0);
        report += std::wstring(name).find(L"handle-marker") != std::wstring::npos ? "inherited" : "not inherited";
    }
    const HANDLE out = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return 101;
    DWORD written = 0;
    WriteFile(out, report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
    CloseHandle(out);
    std::puts("ran");
    return argc - 2;
}
