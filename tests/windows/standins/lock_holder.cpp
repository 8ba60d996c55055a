// Test helper: holds the directory lock that the programs take (the
// directory opened for adding files, shared for reading and deleting only)
// on the directory named, or with "file" after the name holds that file open
// shared with no one (another program's download in progress); says "held"
// on standard output, and lets go when its standard input ends.
#include <string>

#include "standin.h"

int wmain(int argc, wchar_t** argv) {
    const bool file = argc == 3 && std::wstring(argv[2]) == L"file";
    if (argc != 2 && !file) return 2;
    HANDLE held = file ? CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                       : CreateFileW(argv[1], FILE_ADD_FILE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "held\r\n", 6, &written, nullptr);
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) {
    }
    CloseHandle(held);
    return 0;
}
