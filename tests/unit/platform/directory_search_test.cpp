// The wildcard directory search, on every platform.
#include "directory_search.h"

#include <filesystem>
#include <string>
#include <vector>

#include "file_facts.h"
#include "path_lookup.h"
#include "temp_dir.h"

namespace {

class DirectorySearchTest : public temp_dir_test {
protected:
    // Collects the names in the order the search yields them. The record is read only after a call
    // that returned true, and a pattern without a match gives an empty list.
    std::vector<std::string> names_matching(const std::string& pattern) {
        std::vector<std::string> names;
        search_record record;
        for (bool more = find_first(pattern, record); more; more = find_next(record)) names.push_back(record.name);
        return names;
    }
};

using names = std::vector<std::string>;

TEST_F(DirectorySearchTest, YieldsMatchesInByteOrderButNotTheDirectorysOwnEntries) {
    std::filesystem::create_directory("area");
    for (const char* name : {"b.zip", "A.ZIP", "c.Zip", "readme.txt", ".x.zip"}) write_file(std::string("area/") + name, "z");
    std::filesystem::create_directory("area/OLD.ZIP");
    // Byte order puts '.' (0x2E) before capitals and capitals before small letters, hence
    // "OLD.ZIP" before "b.zip". Letter case is ignored in the directory part as well as in the
    // pattern, and a directory that matches is yielded like a file.
    EXPECT_EQ(names_matching("AREA/*.ZIP"), (names{".x.zip", "A.ZIP", "OLD.ZIP", "b.zip", "c.Zip"}));
    EXPECT_EQ(names_matching("area/*.*"), (names{".x.zip", "A.ZIP", "OLD.ZIP", "b.zip", "c.Zip", "readme.txt"}));
    EXPECT_EQ(matching_names(in_root("area/*.*")), names_matching("area/*.*"));
    // "?" matched "." and "..", which the listers skip as directories: a pattern that matched nothing said nothing.
    EXPECT_EQ(names_matching("area/?"), (names{}));
    EXPECT_EQ(names_matching("area/.."), (names{}));
    // With a one-letter name present the same pattern does match, which shows that the empty
    // result above came from leaving out the directory's own entries.
    write_file("area/x", "z");
    EXPECT_EQ(names_matching("area/?"), (names{"x"}));
    EXPECT_EQ(names_matching(in_root("area/README.TXT")), (names{"readme.txt"}));
    EXPECT_EQ(names_matching("area/*.arj"), (names{}));
    EXPECT_EQ(names_matching("missing/*.*"), (names{}));
}

TEST_F(DirectorySearchTest, FillsTheRecordFields) {
    write_file("game.zip", std::string(1234, 'z'));
    write_file("locked.zip", "z");
    make_read_only("locked.zip");
    std::filesystem::create_directory("dir.zip");
    search_record record;
    ASSERT_TRUE(find_first(in_root("*.zip"), record));
    EXPECT_EQ(record.name, "dir.zip");
    // Only the directory bit is checked; the files below must have exactly the attributes given.
    EXPECT_EQ(record.attribute & attribute_directory, attribute_directory);
    ASSERT_TRUE(find_next(record));
    EXPECT_EQ(record.name, "game.zip");
    EXPECT_EQ(record.size, 1234u);
    EXPECT_EQ(record.attribute, attribute_archive);
    // The directory ends in a separator, so that joining the record's name to it makes a usable
    // path.
    EXPECT_EQ(record.directory, root_ + path_separator);
    ASSERT_TRUE(find_next(record));
    EXPECT_EQ(record.attribute, attribute_archive | attribute_read_only);
    EXPECT_FALSE(find_next(record));
}

TEST_F(DirectorySearchTest, NeverMeetsEntriesMadeAfterItStarted) {
    write_file("a.zip", "z");
    search_record record;
    ASSERT_TRUE(find_first("*.zip", record));
    // The new name matches and sorts after "a.zip", so a search that read the directory as it went
    // along could still meet it. The set of names has to be settled by find_first.
    write_file("b.zip", "z");
    EXPECT_FALSE(find_next(record));
}

}  // namespace
