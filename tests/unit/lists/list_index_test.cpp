#include "list_index.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include "description_builder.h"
#include "entry_rule.h"
#include "file_facts.h"
#include "temp_dir.h"

namespace {

class ListIndexTest : public temp_dir_test {
protected:
    // The description a lookup finds, or "<none>".
    static std::string found(dos_text_reader& list, list_index& index, const entry_names& names) {
        found_entry entry = find_entry(list, index, names, built_in_settings);
        EXPECT_NE(entry.status, read_status::error);
        return entry.status == read_status::line ? entry.description : "<none>";
    }

    static std::string by_the_rule(const std::string& path, const entry_names& names) {
        return description_by_the_rule(path, names);
    }

    // An entry line as the list builder lays it out.
    static std::string entry(const std::string& name, const std::string& text) {
        return entry_prefix(name, 1234, 1, 3, 93) + text + "\r\n";
    }
    const std::string bar = std::string(31, ' ') + "| ";
    const std::vector<std::string> lists = {
        entry("GAME.ZIP", "One") + bar + "two\r\n" + entry("OTHER.ZIP", "x"),
        entry("game.zip", "lower first") + entry("GAME.ZIP", "upper second"),
        entry("GAME.LBR", "another file first") + bar + "of the LBR\r\n" + entry("GAME.ZIP", "own"),
        entry("GAME.LBR", "lbr") + entry("game.zip", "any case") + entry("Game.Zip", "mixed"),
        "..GAME.ZIP  dots\r\nGAME.ARJ  another extension\r\n",
        "GAME\r\nGAME.ZIP no dot first\r\n",
        "OTHER.ZIP\r\nGAME",
        std::string(126, 'X') + "GAME.ZIP the piece after 126 characters\r\n",
        "\x1aGAME.ZIP behind a Ctrl-Z\r\n",
        "\r\n\r\n   GAME.ZIP indented\r\n\tGAME.ZIP tab\r\n",
        "GAMES.ZIP\r\nGAM.ZIP\r\n" + entry("Game.Zip", "mixed"),
        "Sound Blaster Drivers.zip  502  12-23-95  wide\r\n" + entry("Sound.ZIP", "token only"),
        "Sound Blaster Drivers.zip 502 12-23-95 typed by hand\r\n",
        entry("OTHER.ZIP", "x") + "\x1a" + entry("GAME.ZIP", "after a final Ctrl-Z") + bar + "and on\r\n",
        "OTHER.ZIP  ends without a line end\x1a" + entry("GAME.ZIP", "joined within a line"),
        "",
    };
    const std::vector<entry_names> names = {
        {"GAME.ZIP", "GAME"}, {"game.zip", "game"}, {"Game.Zip", "Game"}, {"GAME.LBR", "GAME"},
        {"OTHER.ZIP", "OTHER"}, {"GAM.ZIP", "GAM"}, {"GAMES.ZIP", "GAMES"}, {"NONE.ZIP", "NONE"},
        {"X.ZIP", "X"}, {" GAME.ZIP", " GAME"}, {"\tGAME.ZIP", "\tGAME"}, {".ZIP", ""},
        {"Sound Blaster Drivers.zip", "Sound Blaster Drivers"}, {"SOUND BLASTER DRIVERS.ZIP", "SOUND BLASTER DRIVERS"},
        {"Sound.zip", "Sound"},
    };
};

TEST_F(ListIndexTest, FindsWhatTheRuleFinds) {
    for (const std::string& list_text : lists) {
        write_file("list.txt", list_text);
        auto list = dos_text_reader::open_list("list.txt", letter_case::exact);
        list_index index;
        for (const entry_names& archive : names) {
            EXPECT_EQ(found(*list, index, archive), by_the_rule("list.txt", archive))
                << list_text << " / " << archive.file_name;
        }
    }
}

TEST_F(ListIndexTest, TheArchivesOwnNameWinsOverAnotherFilesAndTheFirstOfAKindWins) {
    struct rank_case {
        std::string list;
        entry_names archive;
        std::string description;
    };
    const rank_case cases[] = {
        {lists[2], {"GAME.ZIP", "GAME"}, "own\n"},
        {lists[1], {"game.zip", "game"}, "lower first\n"},
        {lists[1], {"GAME.ZIP", "GAME"}, "upper second\n"},
        {lists[1], {"Game.zip", "Game"}, "lower first\n"},
        {lists[3], {"GAME.ZIP", "GAME"}, "any case\n"},
        {lists[3], {"GAME.ARJ", "GAME"}, "lbr\n"},
        {lists[11], {"Sound Blaster Drivers.zip", "Sound Blaster Drivers"}, "wide\n"},
        {lists[11], {"SOUND.LZH", "SOUND"}, "token only\n"},
        {lists[12], {"Sound Blaster Drivers.zip", "Sound Blaster Drivers"}, "typed by hand\n"},
        {lists[13], {"GAME.ZIP", "GAME"}, "after a final Ctrl-Z\nand on\n"},
        {lists[14], {"GAME.ZIP", "GAME"}, "joined within a line\n"},
    };
    for (const rank_case& c : cases) {
        write_file("list.txt", c.list);
        auto list = dos_text_reader::open_list("list.txt", letter_case::exact);
        list_index index;
        EXPECT_EQ(found(*list, index, c.archive), c.description) << c.list << " / " << c.archive.file_name;
    }
}

#ifndef _WIN32
TEST_F(ListIndexTest, AListThatCannotSeekIsReadOnceWithTheSameResult) {
    for (const std::string& list_text : lists) {
        write_file("list.txt", list_text);
        for (const entry_names& archive : names) {
            int ends[2];
            ASSERT_EQ(pipe(ends), 0);
            ASSERT_EQ(write(ends[1], list_text.data(), list_text.size()), static_cast<ssize_t>(list_text.size()));
            close(ends[1]);
            auto list = dos_text_reader::open_list("/dev/fd/" + std::to_string(ends[0]), letter_case::exact);
            ASSERT_TRUE(list);
            close(ends[0]);
            list_index index;
            EXPECT_EQ(found(*list, index, archive), by_the_rule("list.txt", archive))
                << list_text << " / " << archive.file_name;
        }
    }
}
#endif

TEST_F(ListIndexTest, ReadsTheListAgainWhenItChanged) {
    write_file("list.txt", entry("GAME.ZIP", "Before"));
    list_index index;
    auto list = dos_text_reader::open_list("list.txt", letter_case::exact);
    EXPECT_EQ(found(*list, index, {"GAME.ZIP", "GAME"}), "Before\n");
    EXPECT_EQ(found(*list, index, {"NEW.ZIP", "NEW"}), "<none>");

    // Longer, as a hook that appends an entry makes it.
    write_file("list.txt", entry("GAME.ZIP", "Before") + entry("NEW.ZIP", "Appended"));
    list = dos_text_reader::open_list("list.txt", letter_case::exact);
    EXPECT_EQ(found(*list, index, {"NEW.ZIP", "NEW"}), "Appended\n");

    // The same size, written a moment later (Windows counts time in 100 ns).
    const timespec before = read_file_time("list.txt").value();
    write_file("list.txt", entry("NEW.ZIP", "Before") + entry("GAME.ZIP", "Appended"));
    timespec later = before;
    later.tv_nsec = (later.tv_nsec / 100 * 100 + 100) % 1000000000;
    ASSERT_TRUE(set_file_time("list.txt", later));
    list = dos_text_reader::open_list("list.txt", letter_case::exact);
    EXPECT_EQ(found(*list, index, {"GAME.ZIP", "GAME"}), "Appended\n");
}

TEST_F(ListIndexTest, AnIndexThatNoLongerFitsFallsBackToReading) {
    // Rewritten in place with the same size and modification time: the index
    // points at a line of another name, which the lookup notices.
    write_file("list.txt", "AAAA.LBR\r\nGAME.ARJ first\r\n");
    const timespec before = read_file_time("list.txt").value();
    list_index index;
    auto list = dos_text_reader::open_list("list.txt", letter_case::exact);
    EXPECT_EQ(found(*list, index, {"GAME.ZIP", "GAME"}), "");
    write_file("list.txt", "GAME.LBR\r\nBBBB.ARJ first\r\n");
    ASSERT_TRUE(set_file_time("list.txt", before));
    list = dos_text_reader::open_list("list.txt", letter_case::exact);
    EXPECT_EQ(found(*list, index, {"GAME.ZIP", "GAME"}), "");
}

}  // namespace
