#include "file_services.h"

#include <sys/stat.h>

#include <vector>

#include "directory_search.h"
#include "temp_dir.h"

namespace {

class FileServicesTest : public temp_dir_test {};

TEST_F(FileServicesTest, ResolvesNamesInAnyCaseWhenAsked) {
    std::filesystem::create_directories("Srv/Files");
    write_file("Srv/Files/game.zip", "x");
    EXPECT_EQ(resolve_path(root_ + "/SRV/FILES/GAME.ZIP", letter_case::any).value(), root_ + "/Srv/Files/game.zip");
    EXPECT_EQ(resolve_path("srv/files/Game.Zip", letter_case::any).value(), "Srv/Files/game.zip");
    EXPECT_FALSE(resolve_path("SRV/FILES/GAME.ZIP", letter_case::exact).has_value());
    EXPECT_FALSE(resolve_path("SRV/NONE/GAME.ZIP", letter_case::any).has_value());
    EXPECT_FALSE(resolve_path("Q:/Srv", letter_case::any).has_value());
    EXPECT_EQ(resolve_for_creation("SRV/FILES/NEW.ZIP"), "Srv/Files/NEW.ZIP");
}

TEST_F(FileServicesTest, ExactMatchWinsThenFirstInByteOrder) {
    write_file("prediz.bat", "1");
    write_file("PreDiz.bat", "2");
    EXPECT_EQ(resolve_path("PREDIZ.BAT", letter_case::any).value(), "PreDiz.bat");
    write_file("PREDIZ.BAT", "3");
    EXPECT_EQ(resolve_path("PREDIZ.BAT", letter_case::any).value(), "PREDIZ.BAT");
}

TEST_F(FileServicesTest, ExistsAttributesAndDelete) {
    write_file("plain", "x");
    write_file(".hidden", "x");
    write_file("locked", "x");
    chmod("locked", 0444);
    std::filesystem::create_directory("dir");
    EXPECT_EQ(file_attributes("plain", letter_case::exact).value(), attribute_archive);
    EXPECT_EQ(file_attributes(".hidden", letter_case::exact).value(), attribute_archive | attribute_hidden);
    EXPECT_EQ(file_attributes("locked", letter_case::exact).value(), attribute_archive | attribute_read_only);
    EXPECT_EQ(file_attributes("DIR", letter_case::any).value(), attribute_directory);
    EXPECT_FALSE(file_attributes("*", letter_case::any).has_value());
    EXPECT_TRUE(file_exists("PLAIN", letter_case::any));
    EXPECT_FALSE(file_exists("PLAIN", letter_case::exact));
    EXPECT_FALSE(delete_file("PLAIN"));
    EXPECT_TRUE(file_exists("plain", letter_case::exact));
    EXPECT_TRUE(delete_file("plain"));
    EXPECT_FALSE(file_exists("plain", letter_case::any));
}

TEST_F(FileServicesTest, CopiesModificationTimes) {
    write_file("a", "x");
    write_file("b", "y");
    timespec when{740000000, 123456789};
    ASSERT_TRUE(set_file_time("a", when));
    timespec read = read_file_time("A", letter_case::any).value();
    EXPECT_EQ(read.tv_sec, when.tv_sec);
    EXPECT_EQ(read.tv_nsec, when.tv_nsec);
    EXPECT_FALSE(read_file_time("missing", letter_case::any).has_value());
}

TEST(DosDateTime, UsesLocalTimeAndHoldsToTheRange) {
    setenv("TZ", "UTC", 1);
    tzset();
    dos_date_time d = to_dos_date_time(731160000);  // 1993-03-03 12:00:00 UTC
    EXPECT_EQ(d.date, ((1993 - 1980) << 9) | (3 << 5) | 3);
    EXPECT_EQ(d.time, (12 << 11));
    EXPECT_EQ(to_dos_date_time(0).date, (1 << 5) | 1);
    EXPECT_EQ(to_dos_date_time(0).time, 0);
    dos_date_time late = to_dos_date_time(static_cast<std::time_t>(5000000000LL));
    EXPECT_EQ(late.date, (127 << 9) | (12 << 5) | 31);
}

class DirectorySearchTest : public temp_dir_test {
protected:
    std::vector<std::string> names_matching(const std::string& pattern) {
        std::vector<std::string> names;
        search_record record;
        for (bool more = find_first(pattern, 0xFFFF, record); more; more = find_next(record)) names.push_back(record.name);
        return names;
    }
};

using names = std::vector<std::string>;

TEST_F(DirectorySearchTest, YieldsMatchesInByteOrderDotsIncluded) {
    std::filesystem::create_directory("area");
    for (const char* name : {"b.zip", "A.ZIP", "c.Zip", "readme.txt", ".x.zip"}) write_file(std::string("area/") + name, "z");
    std::filesystem::create_directory("area/OLD.ZIP");
    EXPECT_EQ(names_matching("AREA/*.ZIP"), (names{".x.zip", "A.ZIP", "OLD.ZIP", "b.zip", "c.Zip"}));
    EXPECT_EQ(names_matching("area/*.*"), (names{".", "..", ".x.zip", "A.ZIP", "OLD.ZIP", "b.zip", "c.Zip", "readme.txt"}));
    EXPECT_EQ(names_matching(root_ + "/area/README.TXT"), (names{"readme.txt"}));
    EXPECT_EQ(names_matching("area/*.arj"), (names{}));
    EXPECT_EQ(names_matching("missing/*.*"), (names{}));
    EXPECT_EQ(names_matching("Q:/area/*.*"), (names{}));
}

TEST_F(DirectorySearchTest, FillsTheRecordFields) {
    write_file("game.zip", std::string(1234, 'z'));
    write_file(".hidden.zip", "z");
    write_file("locked.zip", "z");
    chmod("locked.zip", 0444);
    std::filesystem::create_directory("dir.zip");
    search_record record;
    ASSERT_TRUE(find_first("*.zip", 0xFFFF, record));
    EXPECT_EQ(record.name, ".hidden.zip");
    EXPECT_EQ(record.attribute, attribute_archive | attribute_hidden);
    ASSERT_TRUE(find_next(record));
    EXPECT_EQ(record.name, "dir.zip");
    EXPECT_EQ(record.attribute & attribute_directory, attribute_directory);
    ASSERT_TRUE(find_next(record));
    EXPECT_EQ(record.name, "game.zip");
    EXPECT_EQ(record.size, 1234u);
    EXPECT_EQ(record.attribute, attribute_archive);
    ASSERT_TRUE(find_next(record));
    EXPECT_EQ(record.attribute, attribute_archive | attribute_read_only);
    EXPECT_FALSE(find_next(record));
}

TEST_F(DirectorySearchTest, NeverMeetsEntriesMadeAfterItStarted) {
    write_file("a.zip", "z");
    search_record record;
    ASSERT_TRUE(find_first("*.zip", 0xFFFF, record));
    write_file("b.zip", "z");
    EXPECT_FALSE(find_next(record));
}

}  // namespace
