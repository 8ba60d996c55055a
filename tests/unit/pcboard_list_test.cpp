#include "pcboard_list.h"

#include <gtest/gtest.h>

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

TEST(NameToken, EqualsTellsWhatTheTokenWouldGive) {
    const char* lines[] = {"FOO.ZIP  1", "..FOO.ZIP", "FOO\n", "FOO", "...\n", "...", "", "\n", " FOO.ZIP",
                           "FOOD.ZIP", "FO.ZIP", "FOO.ZIP\n", "FOOX\n"};
    const char* bases[] = {"FOO", "FOO\n", "", "\n", " FOO", "FO", "FOO.ZIP"};
    for (std::string line : lines) {
        bool newline = !line.empty() && line.back() == '\n';
        std::string_view text = std::string_view(line).substr(0, line.size() - (newline ? 1 : 0));
        for (std::string base : bases) {
            EXPECT_EQ(name_token_equals(text, newline, base), name_token(line) == base) << line << " / " << base;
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

}  // namespace
