#include "description_builder.h"

#include "temp_dir.h"

namespace {

class DescriptionBuilderTest : public temp_dir_test {
protected:
    // What copy_description writes for the entry on the list's first line.
    std::string copied(const std::string& list, const description_settings& settings) {
        write_file("list.txt", list);
        auto reader = dos_text_reader::open("list.txt", letter_case::exact);
        std::string line;
        EXPECT_EQ(reader->read_line(line, list_read_limit), read_status::line);
        auto writer = dos_text_writer::create("out.diz");
        EXPECT_EQ(copy_description(*reader, line, *writer, settings), copy_outcome::done);
        EXPECT_TRUE(writer->close());
        return read_file("out.diz");
    }
    const std::string prefix = std::string(33, ' ');
    const std::string entry = "GAME.ZIP      1234  01-03-93  ";
};

TEST_F(DescriptionBuilderTest, TakesTheEntryLineAndItsContinuations) {
    std::string list = "GAME.ZIP" + std::string(25, ' ') + "One\r\n" + prefix + "Two\r\nNEXT.ZIP\r\n";
    EXPECT_EQ(copied(list, built_in_settings), "One\r\nTwo\r\n");
}

TEST_F(DescriptionBuilderTest, NextLineSettingSkipsTheMatchedLine) {
    const description_settings next_line{34, 45, 1};
    std::string list = "GAME.ZIP" + std::string(25, ' ') + "Not this\r\n" + "X" + std::string(32, ' ') +
                       "First\r\n" + prefix + "Second\r\nNEXT\r\n";
    EXPECT_EQ(copied(list, next_line), "First\r\nSecond\r\n");
    EXPECT_EQ(copied("GAME.ZIP   only line\r\n", next_line), "");
}

TEST_F(DescriptionBuilderTest, OtherColumnAndWidth) {
    const description_settings narrow{5, 3, 0};
    EXPECT_EQ(copied("GAME  ABCDEF\r\n\t   XYZW\r\n", narrow), "ABC\r\nXYZ\r\n");
}

}  // namespace
