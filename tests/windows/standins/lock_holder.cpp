// Test helper: holds the directory lock that the programs take (the
// directory opened for adding files, shared for reading and deleting only)
// on the directory named, says "held" on standard output, and lets go when
// its standard input ends.
#include <string>

#include "standin.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    HANDLE directory = CreateFileW(argv[1], FILE_ADD_FILE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (directory == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "held\r\n", 6, &written, nullptr);
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) {
    }
    CloseHandle(directory);
    return 0;
}
