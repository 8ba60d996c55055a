// The wildcard directory search on POSIX: no drives, dot files hidden.
#include "directory_search.h"

#include <filesystem>
#include <string>
#include <vector>

#include "file_facts.h"
#include "temp_dir.h"

namespace {

class DirectorySearchPosixTest : public temp_dir_test {};

// A search of kinds alone tells a plain file and a directory by what the
// directory lists (no date, no size: 0), a link in full, as the full search
// does; the full search reads every entry's size.
TEST_F(DirectorySearchPosixTest, KindsAloneTellPlainFilesAndDirectoriesAndLinksInFull) {
    write_file("A.ZIP", "12345");
    std::filesystem::create_directory("B.ZIP");
    std::filesystem::create_symlink("A.ZIP", "C.ZIP");
    std::filesystem::create_symlink("B.ZIP", "D.ZIP");
    for (search_detail detail : {search_detail::kinds, search_detail::full}) {
        search_record record;
        ASSERT_TRUE(find_first("*.ZIP", record, detail));
        EXPECT_EQ(record.name, "A.ZIP");
        EXPECT_EQ(record.attribute, attribute_archive);
        EXPECT_FALSE(record.symbolic_link);
        EXPECT_EQ(record.size, detail == search_detail::kinds ? 0u : 5u);
        ASSERT_TRUE(find_next(record));
        EXPECT_EQ(record.name, "B.ZIP");
        EXPECT_EQ(record.attribute & attribute_directory, attribute_directory);
        ASSERT_TRUE(find_next(record));
        EXPECT_EQ(record.name, "C.ZIP");
        EXPECT_TRUE(record.symbolic_link);
        EXPECT_EQ(record.size, 5u);  // the file it names
        ASSERT_TRUE(find_next(record));
        EXPECT_EQ(record.name, "D.ZIP");
        EXPECT_TRUE(record.symbolic_link);
        EXPECT_EQ(record.attribute & attribute_directory, attribute_directory);
        EXPECT_FALSE(find_next(record));
        // Described again in full, as it stands.
        record.name = "A.ZIP";
        ASSERT_TRUE(refresh_entry(record));
        EXPECT_EQ(record.size, 5u);
    }
}

TEST_F(DirectorySearchPosixTest, FindsNothingOnADriveAndHidesDotFiles) {
    std::filesystem::create_directory("area");
    write_file("area/.hidden.zip", "z");
    search_record record;
    EXPECT_FALSE(find_first("Q:/area/*.*", record));
    ASSERT_TRUE(find_first("area/*.zip", record));
    EXPECT_EQ(record.name, ".hidden.zip");
    EXPECT_EQ(record.attribute, attribute_archive | attribute_hidden);
}

}  // namespace
