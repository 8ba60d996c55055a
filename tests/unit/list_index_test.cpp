#include "list_index.h"

#include "description_builder.h"
#include "temp_dir.h"

namespace {

class ListIndexTest : public temp_dir_test {
protected:
    // The line a lookup finds, with its newline, or "<none>".
    static std::string found(dos_text_reader& list, list_index& index, const std::string& base) {
        line_view line;
        read_status status = find_entry_line(list, index, base, list_read_limit, line);
        EXPECT_NE(status, read_status::error);
        if (status != read_status::line) return "<none>";
        return std::string(line.text) + (line.has_newline ? "\n" : "");
    }

    // The same by reading every line from the start, without an index.
    static std::string read_through(const std::string& path, const std::string& base) {
        auto list = dos_text_reader::open(path, letter_case::exact);
        line_view line;
        while (list->read_line(line, list_read_limit) == read_status::line) {
            if (name_token_equals(line.text, line.has_newline, base)) {
                return std::string(line.text) + (line.has_newline ? "\n" : "");
            }
        }
        return "<none>";
    }
};

TEST_F(ListIndexTest, FindsWhatReadingTheWholeListFinds) {
    const std::string bar = std::string(31, ' ') + "| ";
    const std::string lists[] = {
        "GAME.ZIP    1  01-01-93  One\r\n" + bar + "two\r\nOTHER.ZIP   2  01-01-93  x\r\n",
        "game.zip    1  01-01-93  lower first\r\nGAME.ZIP    1  01-01-93  upper second\r\n",
        "..GAME.ZIP  dots\r\nGAME.ARJ  another extension\r\n",
        "GAME\r\nGAME.ZIP no dot first\r\n",
        "OTHER.ZIP\r\nGAME",
        std::string(126, 'X') + "GAME.ZIP the piece after 126 characters\r\n",
        "\x1aGAME.ZIP behind a Ctrl-Z\r\n",
        "\r\n\r\n   GAME.ZIP indented\r\n\tGAME.ZIP tab\r\n",
        "GAMES.ZIP\r\nGAM.ZIP\r\nGame.Zip 3  01-01-93  mixed\r\n",
        "",
    };
    const std::string bases[] = {"GAME", "game", "Game", "OTHER", "GAM", "GAMES", "NONE", "X", " GAME", "\tGAME", ""};
    for (const std::string& list_text : lists) {
        write_file("list.txt", list_text);
        auto list = dos_text_reader::open("list.txt", letter_case::exact);
        list_index index;
        for (const std::string& base : bases) {
            EXPECT_EQ(found(*list, index, base), read_through("list.txt", base)) << list_text << " / " << base;
        }
    }
}

TEST_F(ListIndexTest, ReadsTheListAgainWhenItChanged) {
    write_file("list.txt", "GAME.ZIP    1  01-01-93  Before\r\n");
    list_index index;
    auto list = dos_text_reader::open("list.txt", letter_case::exact);
    EXPECT_EQ(found(*list, index, "GAME"), "GAME.ZIP    1  01-01-93  Before\n");
    EXPECT_EQ(found(*list, index, "NEW"), "<none>");

    // Longer, as a hook that appends an entry makes it.
    write_file("list.txt", "GAME.ZIP    1  01-01-93  Before\r\nNEW.ZIP     1  01-01-93  Appended\r\n");
    list = dos_text_reader::open("list.txt", letter_case::exact);
    EXPECT_EQ(found(*list, index, "NEW"), "NEW.ZIP     1  01-01-93  Appended\n");

    // The same size, written a moment later (Windows counts time in 100 ns).
    const timespec before = read_file_time("list.txt", letter_case::exact).value();
    write_file("list.txt", "NEW.ZIP     1  01-01-93  Before\r\nGAME.ZIP    1  01-01-93  Appended\r\n");
    timespec later = before;
    later.tv_nsec = (later.tv_nsec / 100 * 100 + 100) % 1000000000;
    ASSERT_TRUE(set_file_time("list.txt", later));
    list = dos_text_reader::open("list.txt", letter_case::exact);
    EXPECT_EQ(found(*list, index, "GAME"), "GAME.ZIP    1  01-01-93  Appended\n");
}

TEST_F(ListIndexTest, AnIndexThatNoLongerFitsFallsBackToReading) {
    // Rewritten in place with the same size and modification time: the index
    // points at a line of another name, which the lookup notices.
    write_file("list.txt", "AAAA.ZIP\r\nGAME.ZIP first\r\n");
    const timespec before = read_file_time("list.txt", letter_case::exact).value();
    list_index index;
    auto list = dos_text_reader::open("list.txt", letter_case::exact);
    EXPECT_EQ(found(*list, index, "GAME"), "GAME.ZIP first\n");
    write_file("list.txt", "GAME.ZIP\r\nBBBB.ZIP first\r\n");
    ASSERT_TRUE(set_file_time("list.txt", before));
    list = dos_text_reader::open("list.txt", letter_case::exact);
    EXPECT_EQ(found(*list, index, "GAME"), "GAME.ZIP\n");
}

}  // namespace
