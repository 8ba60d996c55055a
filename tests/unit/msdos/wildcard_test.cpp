/*
 * Checks DOS wildcard matching, in which name and extension are compared apart and ASCII case is
 * ignored, and the case-blind comparison of whole strings.
 */
#include "wildcard.h"

#include <gtest/gtest.h>

namespace {

struct match_case {
    const char* pattern;
    const char* name;
    bool matches;
};

// The last dot parts the extension, so "*.ZIP" takes GAME.TXT.ZIP and "*" alone takes no name with
// an extension. A '?' may also stand for nothing at the end of a part, but in "A?B" it uses up the
// B of "AB" and leaves none to match. Whatever follows '*' within a part is ignored, which is why
// "A*B.ZIP" takes AXYZ.ZIP.
TEST(WildcardMatch, FollowsTheDosRules) {
    const match_case cases[] = {
        {"*.*", "GAME.ZIP", true},
        {"*.*", "README", true},
        {"*.*", ".", true},
        {"*.*", "..", true},
        {"*.*", ".hidden", true},
        {"*", "README", true},
        {"*", "GAME.ZIP", false},
        {"*.ZIP", "game.zip", true},
        {"*.ZIP", "GAME.ZIPX", false},
        {"*.ZIP", "GAME.TXT.ZIP", true},
        {"FOO?????.ZIP", "FOO.ZIP", true},
        {"FOO?????.ZIP", "FOOBARBAZ.ZIP", false},
        {"FOO?.ZIP", "FOOD.ZIP", true},
        {"FOO?.ZIP", "FOODS.ZIP", false},
        {"A?B.ZIP", "AB.ZIP", false},
        {"A*B.ZIP", "AXYZ.ZIP", true},
        {"A*B.ZIP", "BXYZ.ZIP", false},
        {"GAME.ZIP", "GAME.ZIP", true},
        {"GAME.ZIP", "Game.Zip", true},
        {"GAME.ZIP", "GAMES.ZIP", false},
        {"*.Z?P", "X.ZAP", true},
        {"*.Z?", "X.Z", true},
        {"OLD", "old", true},
        {"OLD", "OLD.ZIP", false},
        {"é*.*", "é1.ZIP", true},
    };
    for (const match_case& c : cases) {
        EXPECT_EQ(wildcard_match(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
    }
}

TEST(WildcardMatch, CaseFoldsAsciiOnly) {
    EXPECT_TRUE(equal_ignoring_ascii_case("FILE_ID.DIZ", "file_id.diz"));
    EXPECT_FALSE(equal_ignoring_ascii_case("\x82", "\x90"));  // é and É stay apart
    EXPECT_FALSE(equal_ignoring_ascii_case("A", "AB"));
}

}  // namespace
