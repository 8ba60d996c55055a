// The wildcard directory search on POSIX: no drives, dot files hidden.
#include "directory_search.h"

#include <filesystem>
#include <string>
#include <vector>

#include "file_facts.h"
#include "temp_dir.h"

namespace {

class DirectorySearchPosixTest : public temp_dir_test {};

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
