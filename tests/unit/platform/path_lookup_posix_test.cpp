// Names found in any letter case where POSIX tells cases apart.
#include "path_lookup.h"

#include <filesystem>

#include "file_facts.h"
#include "temp_dir.h"

namespace {

// Where POSIX tells letter cases apart, has no drive letters, and hides dot files by their name.
class PathLookupPosixTest : public temp_dir_test {};

TEST_F(PathLookupPosixTest, ResolvesInAnyCaseOnlyWhenAsked) {
    std::filesystem::create_directories("Srv/Files");
    write_file("Srv/Files/game.zip", "x");
    EXPECT_FALSE(resolve_path("SRV/FILES/GAME.ZIP", letter_case::exact).has_value());
    EXPECT_FALSE(resolve_path("Q:/Srv", letter_case::any).has_value());
}

TEST_F(PathLookupPosixTest, ExactMatchWinsThenFirstInByteOrder) {
    write_file("prediz.bat", "1");
    write_file("PreDiz.bat", "2");
    EXPECT_EQ(resolve_path("PREDIZ.BAT", letter_case::any).value(), "PreDiz.bat");
    write_file("PREDIZ.BAT", "3");
    EXPECT_EQ(resolve_path("PREDIZ.BAT", letter_case::any).value(), "PREDIZ.BAT");
}

TEST_F(PathLookupPosixTest, HidesDotFilesAndTakesNamesExactly) {
    write_file("plain", "x");
    write_file(".hidden", "x");
    EXPECT_EQ(file_attributes(".hidden").value(), attribute_archive | attribute_hidden);
    EXPECT_FALSE(file_exists("PLAIN", letter_case::exact));
    EXPECT_TRUE(delete_file("PLAIN"));
    EXPECT_TRUE(file_exists("plain", letter_case::exact));
}

}  // namespace
