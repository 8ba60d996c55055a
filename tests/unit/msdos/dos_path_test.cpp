/*
 * Checks how DOS paths are completed, split and joined, without touching a disk. A
 * drive_environment stands in for the machine: it holds the separator, the current drive and a
 * current directory per drive, and full_path resolves a path against it or returns no value. A
 * table of cases covers drive letters; separate tests cover the length limit, a system without
 * drive letters, and the two helpers that split and join.
 */
#include "dos_path.h"

#include <gtest/gtest.h>

namespace {

// Drives C: (current, in \BBS\FILES) and D: (at its root); no others.
drive_environment dos_drives() {
    drive_environment env;
    env.separator = '\\';
    env.current_drive = "C:";
    env.current_directories["C:"] = "\\BBS\\FILES";
    // An empty directory stands for the root, so "D:" becomes "D:\" and "D:X" becomes "D:\X".
    env.current_directories["D:"] = "";
    return env;
}

struct full_path_case {
    const char* path;
    const char* expected;  // nullptr: cannot be formed
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// full_path_case; without it a failing case would be shown as raw bytes.
void PrintTo(const full_path_case& c, std::ostream* out) { *out << '"' << c.path << '"'; }

class FullPathTest : public ::testing::TestWithParam<full_path_case> {};

TEST_P(FullPathTest, FormsTheFullPathOrFails) {
    const full_path_case& c = GetParam();
    std::optional<std::string> result = full_path(c.path, dos_drives());
    if (c.expected == nullptr) {
        EXPECT_FALSE(result.has_value()) << c.path << " gave " << result.value_or("");
    } else {
        // ASSERT ends the test here, so the dereference below never meets an empty optional.
        ASSERT_TRUE(result.has_value()) << c.path;
        EXPECT_EQ(*result, c.expected) << c.path;
    }
}

// From \BBS\FILES two ".." reach the root and a third fails instead of stopping there. A drive
// without a current directory fails only for relative paths: "Q:LIST.TXT" is refused,
// "Q:\LIST.TXT" is not. A doubled separator is refused except at the start, where it opens a
// server path; that needs both server and share, and ".." cannot climb above the share.
INSTANTIATE_TEST_SUITE_P(DosDrives, FullPathTest, ::testing::Values(
    full_path_case{"", "C:\\BBS\\FILES"},
    full_path_case{"LIST.TXT", "C:\\BBS\\FILES\\LIST.TXT"},
    full_path_case{"..\\LIST.TXT", "C:\\BBS\\LIST.TXT"},
    full_path_case{"SUB\\..\\LIST.TXT", "C:\\BBS\\FILES\\LIST.TXT"},
    full_path_case{".\\A\\.\\B", "C:\\BBS\\FILES\\A\\B"},
    full_path_case{"..\\..\\LIST.TXT", "C:\\LIST.TXT"},
    full_path_case{"..\\..\\..\\LIST.TXT", nullptr},
    full_path_case{"D:..\\LIST.TXT", nullptr},
    full_path_case{"c:\\files\\*.zip", "c:\\files\\*.zip"},
    full_path_case{"C:\\FILES\\", "C:\\FILES"},
    full_path_case{"C:\\FILES", "C:\\FILES"},
    full_path_case{"C:/FILES/A?.ZIP", "C:\\FILES\\A?.ZIP"},
    full_path_case{"C:", "C:\\BBS\\FILES"},
    full_path_case{"D:", "D:\\"},
    full_path_case{"D:X", "D:\\X"},
    full_path_case{"C:\\", "C:\\"},
    full_path_case{"\\", "C:\\"},
    full_path_case{"\\UTIL\\ZTAG.EXE", "C:\\UTIL\\ZTAG.EXE"},
    full_path_case{"Q:LIST.TXT", nullptr},
    full_path_case{"Q:\\LIST.TXT", "Q:\\LIST.TXT"},
    full_path_case{"q:", nullptr},
    full_path_case{"C:\\FILES\\\\X", nullptr},
    full_path_case{"A\\\\B", nullptr},
    full_path_case{"C:\\\\", nullptr},
    full_path_case{"\\\\SERVER\\SHARE\\DIR\\F.ZIP", "\\\\SERVER\\SHARE\\DIR\\F.ZIP"},
    full_path_case{"\\\\server\\share", "\\\\server\\share"},
    full_path_case{"\\\\SERVER\\SHARE\\", "\\\\SERVER\\SHARE"},
    full_path_case{"\\\\SERVER\\SHARE\\..", nullptr},
    full_path_case{"\\\\", nullptr},
    full_path_case{"\\\\SERVER", nullptr},
    full_path_case{"\\\\SERVER\\", nullptr},
    full_path_case{"/F", "C:\\F"}));

TEST(FullPath, RefusesResultsPastTheLengthLimit) {
    drive_environment env = dos_drives();
    // "C:\" takes 3 characters and the name 256, which makes exactly 259, the longest result
    // accepted; the added "B" makes 260 and is refused.
    std::string name(259 - 3, 'A');
    EXPECT_EQ(full_path("C:\\" + name, env).value(), "C:\\" + name);
    EXPECT_FALSE(full_path("C:\\" + name + "B", env).has_value());
}

TEST(FullPath, PosixDriveHasNoLetterAndWritesSlashes) {
    drive_environment env;
    env.separator = '/';
    // The empty key is the drive of a system without letters. Both slashes are still read as
    // separators, but results are written with '/'.
    env.current_directories[""] = "/home/sysop";
    EXPECT_EQ(full_path("", env).value(), "/home/sysop");
    EXPECT_EQ(full_path("files\\..\\list.txt", env).value(), "/home/sysop/list.txt");
    EXPECT_EQ(full_path("/", env).value(), "/");
    EXPECT_EQ(full_path("../..", env).value(), "/");
    EXPECT_FALSE(full_path("../../..", env).has_value());
    EXPECT_FALSE(full_path("Q:LIST.TXT", env).has_value());
    EXPECT_EQ(full_path("Q:\\LIST.TXT", env).value(), "Q:/LIST.TXT");
    EXPECT_EQ(full_path("//server/share/x", env).value(), "//server/share/x");
}

struct split_case {
    const char* path;
    const char* drive;
    const char* directory;
};

// The directory runs up to and including the last separator of either kind, so "a/b\c" gives
// "a/b\", and drive and directory together are an untouched prefix of the path.
TEST(SplitPath, TakesDriveAndDirectory) {
    const split_case cases[] = {
        {"C:\\FILES\\*.ZIP", "C:", "\\FILES\\"},
        {"*.ZIP", "", ""},
        {"C:X.ZIP", "C:", ""},
        {"/srv/bbs/x.zip", "", "/srv/bbs/"},
        {"/", "", "/"},
        {"a/b\\c", "", "a/b\\"},
    };
    for (const split_case& c : cases) {
        split_path_result r = split_path(c.path);
        EXPECT_EQ(r.drive, c.drive) << c.path;
        EXPECT_EQ(r.directory, c.directory) << c.path;
    }
}

TEST(JoinPath, AddsSeparatorAndDotOnlyWhereMissing) {
    EXPECT_EQ(join_path("C:", "\\UTIL", "PREDIZ", ".BAT", '\\'), "C:\\UTIL\\PREDIZ.BAT");
    EXPECT_EQ(join_path("C:", "\\UTIL\\", "PREDIZ", "BAT", '\\'), "C:\\UTIL\\PREDIZ.BAT");
    EXPECT_EQ(join_path("", "", "PREDIZ", "", '\\'), "PREDIZ");
    EXPECT_EQ(join_path("", "/usr/bin", "PREDIZ", ".BAT", '/'), "/usr/bin/PREDIZ.BAT");
    // No separator follows a bare drive: "C:\X" would name the root instead of the drive's current
    // directory.
    EXPECT_EQ(join_path("C:", "", "X", "", '\\'), "C:X");
}

}  // namespace
