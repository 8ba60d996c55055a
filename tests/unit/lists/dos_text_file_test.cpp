#include "dos_text_file.h"

#include <vector>

#include "temp_dir.h"

namespace {

class DosTextTest : public temp_dir_test {
protected:
    // Every line that `max_chars`-reads of `bytes` give, until the end: from
    // a file, and for a description the same from the bytes held in memory
    // (what the listers read).
    std::vector<std::string> lines_of(const std::string& bytes, std::size_t max_chars,
                                      text_end end = text_end::at_first_ctrl_z) {
        write_file("in.txt", bytes);
        const std::vector<std::string> from_file =
            read_lines(*dos_text_reader::open("in.txt", letter_case::exact, nullptr, end), max_chars);
        if (end == text_end::at_first_ctrl_z) {
            EXPECT_EQ(read_lines(*dos_text_reader::over(bytes), max_chars), from_file);
        }
        return from_file;
    }
    static std::vector<std::string> read_lines(dos_text_reader& reader, std::size_t max_chars) {
        std::vector<std::string> lines;
        std::string line;
        while (reader.read_line(line, max_chars) == read_status::line) lines.push_back(line);
        EXPECT_TRUE(reader.at_end());
        return lines;
    }
};

using lines = std::vector<std::string>;

TEST_F(DosTextTest, ReadsLinesInTextMode) {
    EXPECT_EQ(lines_of("ONE\r\nTWO\r\n", 127), (lines{"ONE\n", "TWO\n"}));
    EXPECT_EQ(lines_of("ONE\nTWO", 127), (lines{"ONE\n", "TWO"}));
    EXPECT_EQ(lines_of("A\rB\r\n", 127), (lines{"A\rB\n"}));
    EXPECT_EQ(lines_of("A\r", 127), (lines{"A\r"}));
    EXPECT_EQ(lines_of("A\r\x1A", 127), (lines{"A\r"}));
    EXPECT_EQ(lines_of("ONE\r\n\x1ATWO\r\n", 127), (lines{"ONE\n"}));
    EXPECT_EQ(lines_of("\x1A", 127), (lines{}));
    EXPECT_EQ(lines_of("", 127), (lines{}));
    EXPECT_EQ(lines_of("\r\n\r\n", 127), (lines{"\n", "\n"}));
    EXPECT_EQ(lines_of("\x82\xC4\xFE\r\n", 127), (lines{"\x82\xC4\xFE\n"}));
}

TEST_F(DosTextTest, AListIsReadPastItsCtrlZs) {
    struct ctrl_z_case {
        const char* label;
        std::string bytes;
        std::size_t max_chars;
        lines expected;
    };
    const ctrl_z_case cases[] = {
        {"a final one", "ONE\r\n\x1A", 127, {"ONE\n"}},
        {"a run at the end", "ONE\r\n\x1A\x1A\x1A", 127, {"ONE\n"}},
        {"entries appended after it", "ONE\r\n\x1ATWO\r\n", 127, {"ONE\n", "TWO\n"}},
        {"a run before appended entries", "ONE\r\n\x1A\x1ATWO\r\n", 127, {"ONE\n", "TWO\n"}},
        {"alone", "\x1A", 127, {}},
        {"at a line's end", "ONE\x1A\r\nTWO\r\n", 127, {"ONE\n", "TWO\n"}},
        {"before a lone LF", "ONE\x1A\nTWO", 127, {"ONE\n", "TWO"}},
        {"two lists joined within a line", "ONE\x1ATWO\r\n", 127, {"ONE\n", "TWO\n"}},
        {"a run where two lists were joined", "ONE\x1A\x1ATWO", 127, {"ONE\n", "TWO"}},
        {"at the last line's end", "ONE\x1A", 127, {"ONE"}},
        {"a CR stays before it", "A\r\x1A" "B\r\n", 127, {"A\r\n", "B\n"}},
        {"at a piece's start it joins nothing", "ABC\x1A" "DEF\r\n", 3, {"ABC", "DEF", "\n"}},
        {"not counted in the limit", "\x1A\x1A" "ABC\r\n", 3, {"ABC", "\n"}},
    };
    for (const ctrl_z_case& c : cases) {
        EXPECT_EQ(lines_of(c.bytes, c.max_chars, text_end::at_end_of_file), c.expected) << c.label;
    }
    // Far into a large list, past the first buffer, and across a buffer's end.
    std::string large;
    for (int i = 0; i < 20000; ++i) large += "LINE" + std::to_string(i) + (i % 1000 == 999 ? "\x1A" : "\r\n");
    lines got = lines_of(large, 127, text_end::at_end_of_file);
    ASSERT_EQ(got.size(), 20000u);
    EXPECT_EQ(got[999], "LINE999\n");
    EXPECT_EQ(got[19999], "LINE19999");
    EXPECT_EQ(lines_of(large, 127).size(), 1000u);
}

TEST_F(DosTextTest, SplitsLongLinesAtTheLimit) {
    EXPECT_EQ(lines_of("ABCDEFG\r\n", 3), (lines{"ABC", "DEF", "G\n"}));
    EXPECT_EQ(lines_of("ABC\r\n", 3), (lines{"ABC", "\n"}));
    EXPECT_EQ(lines_of("AB\r\n", 3), (lines{"AB\n"}));
    std::string long_line(300, 'x');
    lines got = lines_of(long_line + "\r\n", 127);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].size(), 127u);
    EXPECT_EQ(got[1].size(), 127u);
    EXPECT_EQ(got[2], std::string(46, 'x') + "\n");
}

TEST_F(DosTextTest, FoldsCrLfAcrossTheBufferBoundary) {
    std::string bytes(64 * 1024 - 1, 'a');
    bytes += "\r\nNEXT";
    lines got = lines_of(bytes, 1 << 20);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::string(64 * 1024 - 1, 'a') + "\n");
    EXPECT_EQ(got[1], "NEXT");
}

TEST_F(DosTextTest, TellsTheEndLikeFeof) {
    write_file("in.txt", "ONE\r\nTWO");
    auto reader = dos_text_reader::open("in.txt", letter_case::exact);
    std::string line;
    EXPECT_EQ(reader->read_line(line, 127), read_status::line);
    EXPECT_FALSE(reader->at_end());
    EXPECT_EQ(reader->read_line(line, 127), read_status::line);
    EXPECT_EQ(line, "TWO");
    EXPECT_TRUE(reader->at_end());
    EXPECT_EQ(reader->read_line(line, 127), read_status::end_of_file);

    write_file("in2.txt", "ONE\r\n");
    auto second = dos_text_reader::open("in2.txt", letter_case::exact);
    EXPECT_EQ(second->read_line(line, 127), read_status::line);
    EXPECT_FALSE(second->at_end());
    EXPECT_EQ(second->read_line(line, 127), read_status::end_of_file);
    EXPECT_TRUE(second->at_end());
}

TEST_F(DosTextTest, WritesCrLfAndAppendsAfterCtrlZ) {
    {
        auto writer = dos_text_writer::append("out.txt");
        writer->write("ONE\nTWO\n\x82\n");
        EXPECT_TRUE(writer->close());
    }
    EXPECT_EQ(read_file("out.txt"), "ONE\r\nTWO\r\n\x82\r\n");
    write_file("list.txt", "OLD\r\n\x1A");
    {
        auto writer = dos_text_writer::append("LIST.TXT");
        writer->write("NEW\n");
        EXPECT_TRUE(writer->close());
    }
    EXPECT_EQ(read_file("list.txt"), "OLD\r\n\x1ANEW\r\n");
    EXPECT_FALSE(std::filesystem::exists("LIST.TXT") && !std::filesystem::equivalent("LIST.TXT", "list.txt"));
}

}  // namespace
