#include "description_builder.h"

#include "temp_dir.h"

namespace {

class DescriptionBuilderTest : public temp_dir_test {
protected:
    // What copy_description gives for the entry on the list's first line, with
    // the line that ended it (or "<end>").
    std::pair<std::string, std::string> copied(const std::string& list, const description_settings& settings) {
        write_file("list.txt", list);
        auto reader = dos_text_reader::open_list("list.txt", letter_case::exact);
        std::string line;
        EXPECT_EQ(reader->read_line(line, list_read_limit), read_status::line);
        std::string text;
        copy_outcome outcome = copy_description(*reader, line, text, settings);
        EXPECT_NE(outcome, copy_outcome::read_error);
        return {text, outcome == copy_outcome::next_line ? line : "<end>"};
    }
    const std::string prefix = std::string(33, ' ');
};

TEST_F(DescriptionBuilderTest, TakesTheEntryLineAndItsContinuations) {
    std::string list = "GAME.ZIP" + std::string(25, ' ') + "One\r\n" + prefix + "Two\r\nNEXT.ZIP\r\n";
    EXPECT_EQ(copied(list, built_in_settings), std::make_pair(std::string("One\nTwo\n"), std::string("NEXT.ZIP\n")));
    EXPECT_EQ(copied("GAME.ZIP" + std::string(25, ' ') + "Last", built_in_settings),
              std::make_pair(std::string("Last\n"), std::string("<end>")));
}

TEST_F(DescriptionBuilderTest, NextLineSettingSkipsTheMatchedLine) {
    const description_settings next_line{34, 45, 1};
    std::string list = "GAME.ZIP" + std::string(25, ' ') + "Not this\r\n" + "X" + std::string(32, ' ') +
                       "First\r\n" + prefix + "Second\r\nNEXT\r\n";
    EXPECT_EQ(copied(list, next_line).first, "First\nSecond\n");
    EXPECT_EQ(copied("GAME.ZIP   only line\r\n", next_line).first, "");
}

TEST_F(DescriptionBuilderTest, OtherColumnAndWidth) {
    const description_settings narrow{5, 3, 0};
    EXPECT_EQ(copied("GAME  ABCDEF\r\n\t   XYZW\r\n", narrow).first, "ABC\nXYZ\n");
}

}  // namespace
