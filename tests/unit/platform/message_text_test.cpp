#include "message_text.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageText, KeepsOurWordsAndValuesApart) {
    const message_text text = own_text("dans ") + as_value("/tmp/a") + own_words(": ") + as_value("No such file");
    ASSERT_EQ(text.pieces().size(), 4u);
    EXPECT_FALSE(text.pieces()[0].value);
    EXPECT_TRUE(text.pieces()[1].value);
    EXPECT_EQ(text.bytes(), "dans /tmp/a: No such file");
}

TEST(MessageText, ComparesByItsPiecesWhateverTheyWereMadeFrom) {
    // Words of one kind side by side are one piece: "a" "b" is "ab".
    EXPECT_EQ(own_words("ab"), own_words("a") + own_words("b"));
    EXPECT_EQ(message_text(own_text("ab")), own_words("ab"));
    // The same bytes as a value are not our words.
    EXPECT_NE(as_value("ab"), own_words("ab"));
    EXPECT_TRUE(message_text().empty());
    EXPECT_TRUE(own_words("").empty());
    EXPECT_EQ(own_words("x") + message_text(), own_words("x"));
}

}  // namespace
