// Drives and their current directories, as on MS-DOS, on Windows.
#include "path_lookup.h"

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
#include "system_path.h"
#include "temp_dir.h"

namespace {

// The drive U:, which CTest's set-up makes (a link in the wine prefix's
// dosdevices, and ZTOOLS_TEST_DRIVE=U), with a directory AREA holding
// LIST.TXT; V: is never a drive.
class DrivesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("ZTOOLS_TEST_DRIVE") == nullptr) GTEST_SKIP() << "no test drive (run by CTest)";
        ASSERT_NE(GetDriveTypeW(L"U:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
    }
    void TearDown() override { SetEnvironmentVariableW(L"=U:", nullptr); }
};

TEST_F(DrivesTest, EachDriveHasItsCurrentDirectory) {
    drive_environment env = platform_drive_environment();
    EXPECT_EQ(env.separator, '\\');
    EXPECT_EQ(env.max_length, 259u);
    EXPECT_EQ(env.current_directories.count("U:"), 1u);
    EXPECT_EQ(env.current_directories["U:"], "");
    EXPECT_EQ(env.current_directories.count("V:"), 0u);
    // As cmd.exe keeps it: cd /d U:\AREA sets =U:.
    SetEnvironmentVariableW(L"=U:", L"U:\\AREA");
    env = platform_drive_environment();
    EXPECT_EQ(env.current_directories["U:"], "\\AREA");
}

TEST_F(DrivesTest, ADriveAndARelativePathWorkAsOnMsDos) {
    SetEnvironmentVariableW(L"=U:", L"U:\\AREA");
    EXPECT_EQ(platform_full_path("U:LIST.TXT").value(), "U:\\AREA\\LIST.TXT");
    EXPECT_EQ(platform_full_path("u:..\\AREA\\.\\LIST.TXT").value(), "u:\\AREA\\LIST.TXT");
    EXPECT_EQ(platform_full_path("U:\\").value(), "U:\\");
    EXPECT_FALSE(platform_full_path("V:LIST.TXT").has_value());
    EXPECT_EQ(platform_full_path("V:\\LIST.TXT").value(), "V:\\LIST.TXT");
    EXPECT_TRUE(file_exists("U:LIST.TXT", letter_case::exact));
    EXPECT_EQ(resolve_path("U:\\area\\list.txt", letter_case::any).value(), "U:\\AREA\\LIST.TXT");
    search_record record;
    ASSERT_TRUE(find_first("U:*.TXT", record));
    EXPECT_EQ(record.name, "LIST.TXT");
    EXPECT_EQ(record.directory, "U:");
    ASSERT_TRUE(find_first("U:\\AREA\\*.TXT", record));
    EXPECT_EQ(record.directory, "U:\\AREA\\");
    stream_input list;
    EXPECT_FALSE(list.open("U:LIST.TXT"));
}

}  // namespace
