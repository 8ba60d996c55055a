// The wildcard directory search on Windows: MS-DOS attributes, large sizes.
#include "directory_search.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "directory_lock.h"
#include "file_facts.h"
#include "file_io.h"
#include "file_replacement.h"
#include "file_time.h"
#include "path_lookup.h"
#include "system_path.h"
#include "win32_files_test.h"

namespace {

class DirectorySearchWin32Test : public win32_files_test {};

TEST_F(DirectorySearchWin32Test, SearchesGiveTheDosAttributesAndLargeSizes) {
    write_file("hidden.zip", "z");
    SetFileAttributesW(system_path("hidden.zip").c_str(),
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    write_file("large.zip", "z");
    const HANDLE large = CreateFileW(system_path("large.zip").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    FILE_END_OF_FILE_INFO end{};
    // 5 << 30 is 5368709120 bytes, or 0x140000000. A size cut to 32 bits would come back as
    // 0x40000000, 1 GiB. Moving the end of the file gives it this length without writing the data.
    end.EndOfFile.QuadPart = 5LL << 30;
    ASSERT_TRUE(SetFileInformationByHandle(large, FileEndOfFileInfo, &end, sizeof end));
    // The handle was opened with no sharing, so it is closed before anything else looks at the
    // file.
    CloseHandle(large);
    search_record record;
    ASSERT_TRUE(find_first(in_root("*.ZIP"), record));
    EXPECT_EQ(record.name, "hidden.zip");
    EXPECT_EQ(record.attribute, attribute_hidden | attribute_system | attribute_archive);
    // The same attributes must come from asking for the file by name, here in another letter case
    // than it was created with.
    EXPECT_EQ(file_attributes("HIDDEN.ZIP").value(), attribute_hidden | attribute_system | attribute_archive);
    // "hidden.zip" sorts before "large.zip", so the second record is the large file.
    ASSERT_TRUE(find_next(record));
    EXPECT_EQ(record.size, 5ull << 30);
}

}  // namespace
