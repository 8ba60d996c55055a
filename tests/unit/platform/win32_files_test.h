// What the Windows tests of the file services share: files written and
// their attributes read through \\?\ paths, past the C library, which would
// take a name such as nul.txt for a device.
#pragma once

#include <windows.h>

#include <string>

#include "system_path.h"
#include "temp_dir.h"

class win32_files_test : public temp_dir_test {
protected:
    static void write_through_system(const std::string& name, const std::string& bytes) {
        const HANDLE file = CreateFileW(system_path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }
    static DWORD attributes(const std::string& name) { return GetFileAttributesW(system_path(name).c_str()); }
};
