#include "pcboard_list.h"

#include <gtest/gtest.h>

#include "ascii_case.h"

namespace {

TEST(EntryPrefix, LaysOutNameSizeAndDate) {
    EXPECT_EQ(entry_prefix("FOO.ZIP", 12345, 1, 3, 93), "FOO.ZIP         12345  01-03-93  ");
    EXPECT_EQ(entry_prefix("FOO.ZIP", 12345, 1, 3, 93).size(), 33u);
    EXPECT_EQ(entry_prefix("X", 0, 12, 31, 99), "X                   0  12-31-99  ");
    EXPECT_EQ(entry_prefix("X", 1, 1, 1, 100), "X                   1  01-01-100  ");
    EXPECT_EQ(entry_prefix("a-long-linux-name.zip", 1234567890, 3, 5, 93),
              "a-long-linux-name.zip 1234567890  03-05-93  ");
    EXPECT_EQ(std::string(continuation_prefix), std::string(31, ' ') + "| ");
}

TEST(NameToken, RunsToTheNextDot) {
    EXPECT_EQ(name_token("FOO.ZIP     123"), "FOO");
    EXPECT_EQ(name_token("..FOO.ZIP"), "FOO");
    EXPECT_EQ(name_token("README\n"), "README\n");
    EXPECT_EQ(name_token("README"), "README");
    EXPECT_EQ(name_token("  FOO.ZIP"), "  FOO");
    EXPECT_EQ(name_token(""), "");
}

TEST(NameToken, EqualsTellsWhatTheTokenWouldGiveInAnyLetterCase) {
    const char* lines[] = {"FOO.ZIP  1", "..FOO.ZIP", "FOO\n", "FOO", "...\n", "...", "", "\n", " FOO.ZIP",
                           "FOOD.ZIP", "FO.ZIP", "FOO.ZIP\n", "FOOX\n", "foo.zip", "Foo\n", "fo\x82.ZIP"};
    const char* bases[] = {"FOO", "FOO\n", "", "\n", " FOO", "FO", "FOO.ZIP", "foo", "fOo\n", "FO\x82", "FO\x90"};
    for (std::string line : lines) {
        bool newline = !line.empty() && line.back() == '\n';
        std::string_view text = std::string_view(line).substr(0, line.size() - (newline ? 1 : 0));
        for (std::string base : bases) {
            EXPECT_EQ(name_token_equals(text, newline, base), ascii_upper(name_token(line)) == ascii_upper(base))
                << line << " / " << base;
        }
    }
}

struct text_case {
    const char* line;
    const char* text;
};

TEST(DescriptionText, FollowsTheReadingRule) {
    const std::string prefix(33, '-');
    const text_case cases[] = {
        {"Hello\n", "Hello"},
        {"  Hello  \n", "Hello"},
        {"\tTab\n", "\tTab"},
        {"Trailing tab\t \n", "Trailing tab\t"},
        {"ABC                                          DEF\n", "ABC"},
        {"\n", ""},
        {"     \n", ""},
        {"No newline", "No newline"},
    };
    for (const text_case& c : cases) EXPECT_EQ(description_text(prefix + c.line, 34, 45), c.text) << c.line;
    EXPECT_EQ(description_text(prefix + std::string(60, 'x') + "\n", 34, 45), std::string(45, 'x'));
    EXPECT_EQ(description_text("short\n", 34, 45), "");
    EXPECT_EQ(description_text(std::string(33, ' '), 34, 45), "");
}

TEST(EntryDescriptionText, StartsAfterTheDateOfAPrefixOtherThanTheStandardOne) {
    struct entry_case {
        std::string line;
        std::string text;
    };
    // The list builder's own layouts, read back whatever their width.
    const entry_case wide[] = {
        {"ABCDEFGH.ZIP 12345678  01-03-100  Year 2000\n", "Year 2000"},
        {"Sound Blaster Drivers.zip    12345  12-23-126  GOOD 1.0 - the real description\n",
         "GOOD 1.0 - the real description"},
        {"A.ZIP        1234567890  03-05-93  Sparse\n", "Sparse"},
        {"a-long-linux-name.zip 1234567890  03-05-93    Spaces first  \n", "Spaces first"},
        {"Sound Blaster Drivers.zip    12345  12-23-126  \n", ""},
        {"Sound Blaster Drivers.zip    12345  12-23-126", ""},
        {"long-name-for-the-cut.zip 1  01-01-99  " + std::string(60, 'x') + "\n", std::string(45, 'x')},
        // Typed by hand: one or more spaces, after a name that ends with an extension.
        {"Sound Blaster Drivers.zip 502 12-23-95 GOOD 1.0 - the real description\n",
         "GOOD 1.0 - the real description"},
        {"Sound Blaster Drivers.zip   502   12-23-95   three spaces\n", "three spaces"},
        {"a-long-linux-name.zip 1234567890 03-05-93\n", ""},
        // Typed with single spaces, whatever the name's length: the text after the date.
        {"GAME.ZIP 1218 02-02-97 GAMETOOL two\n", "GAMETOOL two"},
        {"Set Bug Tool.zip 1218 02-02-97 SETBUG - tiny helper\n", "SETBUG - tiny helper"},
        {"SB.zip 1218 02-02-97 SBTOOL one\n", "SBTOOL one"},
        {"GAME12345.ZIP 12345678 01-03-93 Date at the standard columns\n", "Date at the standard columns"},
        {"LONGERNAME.ZIP 12 01-03-93 one space each, typed by hand\n", "one space each, typed by hand"},
        {"LONGERNAME.ZIP 12  01-03-93 x one space after\n", "x one space after"},
        {"LONGERNAME.ZIP 12   01-03-93  three spaces before\n", "three spaces before"},
        {"FOO.ZIP         12345  01-03-93 x Text\n", "x Text"},
        // The list builder's separators around a narrower prefix than its own.
        {"A.ZIP 12  01-03-93  narrow\n", "narrow"},
    };
    for (const entry_case& c : wide) {
        EXPECT_TRUE(laid_out_text_start(c.line).has_value()) << c.line;
        EXPECT_EQ(entry_description_text(c.line, 34, 45), c.text) << c.line;
    }
    EXPECT_EQ(laid_out_text_start("ABCDEFGH.ZIP 12345678  01-03-100  Year"), 34u);  // 0-based: column 35

    // Lines in the standard layout, and lines that do not read as an entry, keep the column-34 rule.
    const std::string unchanged[] = {
        "FOO.ZIP         12345  01-03-93  Text\n",
        "FOO.ZIP         12345  01-03-93    Spaced\n",
        "ABCDEFGH.ZIP 12345678  01-03-93  Full width\n",
        "LONGERNAME.ZIP 12  13-03-93  month 13\n",
        "LONGERNAME.ZIP 12  01-00-93  day 0\n",
        "LONGERNAME.ZIP 12  01-03-1993  four-digit year\n",
        "LONGERNAME.ZIP 12  01-03-93x  not a date\n",
        " LEADING.ZIP   12  01-03-100  leading space\n",
        "NOSIZE.ZIP  01-03-100  no size\n",
        // Single spaces after a name without an extension are no layout: a size and a date further on are text.
        "FOO.ZIP 12345 1-3-93 Version 2 10-10-95 update\n",
        "Sound Blaster Drivers 502 12-23-95 no extension\n",
        "Sound Blaster Drivers.zip 502 12-23-95x not a date\n",
        "",
    };
    for (const std::string& line : unchanged) {
        EXPECT_FALSE(laid_out_text_start(line).has_value()) << line;
        EXPECT_EQ(entry_description_text(line, 34, 45), description_text(line, 34, 45)) << line;
    }
}

TEST(EntryLineName, IsTheNameOfTheLayoutOrTheFirstWord) {
    const std::pair<std::string, std::string> cases[] = {
        {"PCXSLIDE.LBR    8448  06-07-93  CP/M slide show", "PCXSLIDE.LBR"},
        {"Sound Blaster Drivers.zip  502  12-23-95  wide", "Sound Blaster Drivers.zip"},
        {"Sound Blaster Drivers.zip 502 12-23-95 typed", "Sound Blaster Drivers.zip"},
        {"GAME.ZIP no layout", "GAME.ZIP"},
        {"GAME.ZIP\tTabbed", "GAME.ZIP"},
        {"GAME", "GAME"},
        {"  GAME.ZIP indented", ""},
        {"", ""},
    };
    for (const auto& [line, name] : cases) EXPECT_EQ(entry_line_name(line), name) << line;
}

}  // namespace
