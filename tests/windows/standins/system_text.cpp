// For the end-to-end tests, which take the system's words from the system:
// writes Windows' own text (FormatMessage) for each Win32 error code given,
// one line each, UTF-8, without its line end.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
    for (int i = 1; i < argc; ++i) {
        wchar_t* text = nullptr;
        const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                                FORMAT_MESSAGE_IGNORE_INSERTS,
                                            nullptr, static_cast<DWORD>(std::wcstoul(argv[i], nullptr, 10)), 0,
                                            reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        std::wstring line(text != nullptr ? text : L"", length);
        if (text != nullptr) LocalFree(text);
        while (!line.empty() && (line.back() == L'\r' || line.back() == L'\n' || line.back() == L' ')) line.pop_back();
        const int size = WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
        std::string utf8(static_cast<std::size_t>(size), '\0');
        WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), utf8.data(), size, nullptr, nullptr);
        std::printf("%s\n", utf8.c_str());
    }
    return 0;
}
