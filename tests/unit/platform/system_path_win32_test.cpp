// The \\?\ paths the Windows services open, which no device name takes.
#include "system_path.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "directory_lock.h"
#include "directory_search.h"
#include "file_facts.h"
#include "file_io.h"
#include "file_replacement.h"
#include "file_time.h"
#include "path_lookup.h"
#include "temp_dir.h"

namespace {

TEST(SystemPath, GivesFullPathsThatNoDeviceNameTakes) {
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    std::wstring here = current;
    // Windows ends the current directory with a backslash only at a drive's root, so one is added
    // elsewhere.
    if (here.back() != L'\\') here += L'\\';
    EXPECT_EQ(system_path("nul.txt"), L"\\\\?\\" + here + L"nul.txt");
    EXPECT_EQ(system_path("C:/AREA/./x/../AUX.ZIP"), L"\\\\?\\C:\\AREA\\AUX.ZIP");
    EXPECT_EQ(system_path("\\\\server\\share\\dir\\..\\f.zip"), L"\\\\?\\UNC\\server\\share\\f.zip");
    EXPECT_EQ(system_path("//server/share"), L"\\\\?\\UNC\\server\\share");
    EXPECT_EQ(system_path("\\\\?\\C:\\x"), L"\\\\?\\C:\\x");
    EXPECT_EQ(platform_full_path("\\\\server\\share\\dir\\..\\f.zip").value(), "\\\\server\\share\\f.zip");
    EXPECT_EQ(platform_full_path("//server/share/a/b").value(), "\\\\server\\share\\a\\b");
}

}  // namespace
