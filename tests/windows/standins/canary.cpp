// Test canary: if anything ever starts it, it leaves CANARY.TXT beside itself.
#include <string>

#include "standin.h"

int wmain() {
    std::wstring path = own_path();
    path = path.substr(0, path.find_last_of(L'\\') + 1) + L"CANARY.TXT";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return 0;
}
