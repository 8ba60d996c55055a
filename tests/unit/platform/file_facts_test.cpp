// A file's attributes, removal, time and first bytes, on every platform.
#include "file_facts.h"

#include <cerrno>
#include <filesystem>

#include "path_lookup.h"
#include "temp_dir.h"

namespace {

class FileFactsTest : public temp_dir_test {};

TEST_F(FileFactsTest, ExistsAttributesAndDelete) {
    write_file("plain", "x");
    write_file("locked", "x");
    make_read_only("locked");
    std::filesystem::create_directory("dir");
    EXPECT_EQ(file_attributes("plain").value(), attribute_archive);
    EXPECT_EQ(file_attributes("locked").value(), attribute_archive | attribute_read_only);
    // The directory was created as "dir"; resolve_path finds the spelling on disk first, which a
    // file system that tells letter cases apart needs.
    EXPECT_EQ(file_attributes(resolve_path("DIR", letter_case::any).value()).value(), attribute_directory);
    // Files exist that a wildcard would match, yet "*" gives no value: the argument is a name and
    // not a pattern.
    EXPECT_FALSE(file_attributes("*").has_value());
    EXPECT_FALSE(file_attributes("missing").has_value());
    EXPECT_TRUE(file_exists("PLAIN", letter_case::any));
    EXPECT_TRUE(file_exists("dir", letter_case::any));
    EXPECT_FALSE(delete_file("plain"));
    EXPECT_FALSE(file_exists("plain", letter_case::any));
    // The first removal succeeded, so the second must fail with ENOENT and not pass quietly.
    EXPECT_EQ(delete_file("plain").code, ENOENT);
}

TEST_F(FileFactsTest, CopiesModificationTimes) {
    write_file("a", "x");
    // In steps that every platform keeps: Windows counts time in 100 ns.
    timespec when{740000000, 123456700};
    // Success is true here, the opposite of delete_file, whose result is an error.
    ASSERT_TRUE(set_file_time("a", when));
    timespec read = read_file_time(resolve_path("A", letter_case::any).value()).value();
    EXPECT_EQ(read.tv_sec, when.tv_sec);
    EXPECT_EQ(read.tv_nsec, when.tv_nsec);
    EXPECT_FALSE(read_file_time("missing").has_value());
    EXPECT_FALSE(set_file_time("missing", when));
}

TEST_F(FileFactsTest, ReadsTheStartOfARegularFile) {
    write_file("start", "PK\x03\x04rest");
    EXPECT_EQ(read_file_start("start", 4), "PK\x03\x04");
    // Asking for more than the file holds is no failure: the eight bytes there are come back.
    EXPECT_EQ(read_file_start("start", 100), "PK\x03\x04rest");
    // A missing file gives an empty string, as a directory does below, so a caller cannot tell
    // these cases from an empty file by the result.
    EXPECT_EQ(read_file_start("missing", 4), "");
    std::filesystem::create_directory("dir");
    EXPECT_EQ(read_file_start("dir", 4), "");
}

}  // namespace
