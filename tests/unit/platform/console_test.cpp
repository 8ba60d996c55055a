/*
 * Checks the conversions between UTF-8 and code page 437, with the bytes written as escapes so
 * that the encoding of this source plays no part. Fixed pairs pin the first direction, then the
 * two directions are run against each other over all 256 bytes. A table of sound and malformed
 * UTF-8 drives both the conversion back and the question whether a text can be spelled in the code
 * page. No test leaves state behind for another.
 */
#include "console.h"

#include <gtest/gtest.h>

namespace {

TEST(Console, ConvertsCodePage437ToUtf8) {
    EXPECT_EQ(cp437_to_utf8("Ins\x8Are"), "Ins\xC3\xA8re");
    EXPECT_EQ(cp437_to_utf8("ajout\x82"), "ajout\xC3\xA9");
    EXPECT_EQ(cp437_to_utf8("\x85 \xFE"), "\xC3\xA0 \xE2\x96\xA0");
    EXPECT_EQ(cp437_to_utf8("\xC4\xB3\xDB\xFF"), "\xE2\x94\x80\xE2\x94\x82\xE2\x96\x88\xC2\xA0");
    EXPECT_EQ(cp437_to_utf8("plain\n"), "plain\n");
}

TEST(Console, EveryCodePage437ByteComesBackFromUtf8) {
    for (int byte = 0; byte < 256; ++byte) {
        // Built from a count and a character, so that byte 0 makes a string of length one and not
        // an empty one.
        const std::string cp437(1, static_cast<char>(byte));
        // This holds for all 256 values only if no two bytes share a character: one of the pair
        // would come back as the other.
        EXPECT_EQ(utf8_to_cp437(cp437_to_utf8(cp437)), cp437) << byte;
    }
}

struct utf8_case {
    const char* utf8;
    const char* cp437;
};

TEST(Console, SpellsUtf8InCodePage437WithAQuestionMarkForTheRest) {
    const utf8_case cases[] = {
        {"\xC3\xA9t\xC3\xA9.zip", "\x82t\x82.zip"},        // été
        {"\xCE\xA9", "\xEA"},                              // Ω is in the code page
        {"\xCE\xB1\xCE\xB2", "\xE0?"},                     // α is, β is not (ß is 0xE1)
        {"\xE6\x97\xA5\xE6\x9C\xAC.ZIP", "??.ZIP"},        // 日本: one '?' a character
        {"\xF0\x9F\x98\x80", "?"},                         // outside the BMP
        {"\xE2\x95\x94\xE2\x95\x90", "\xC9\xCD"},          // ╔═
        {"\x82", "?"},                                     // a lone continuation byte
        {"\xC3", "?"},                                     // a character cut short
        {"\xC0\xAE", "??"},                                // an overlong '.'
        {"\xED\xA0\x80", "???"},                           // a surrogate
        {"a\xC3(b", "a?(b"},
        {"", ""},
    };
    for (const utf8_case& c : cases) {
        EXPECT_EQ(utf8_to_cp437(c.utf8), c.cp437) << c.utf8;
        // The expected answer is read off the table: a '?' in the cp437 column means that
        // something had no byte. Keep a '?' of its own out of the utf8 column, where it could not
        // be told from a replacement.
        EXPECT_EQ(cp437_spells(c.utf8), std::string(c.cp437).find('?') == std::string::npos) << c.utf8;
    }
}

TEST(Console, TellsUtf8Text) {
    for (const char* text : {"", "GAME.ZIP", "\xC3\xA9t\xC3\xA9.zip", "\xE6\x97\xA5", "\xF0\x9F\x98\x80"}) {
        EXPECT_TRUE(is_utf8(text)) << text;
    }
    // The first two are names in code page 437 bytes: 0x82 is a continuation byte with no lead,
    // and 0xD2 a lead byte with nothing after it.
    for (const char* text : {"\x82t\x82.zip", "MTEST.LB\xD2", "\xC3", "\xC0\xAE", "\xED\xA0\x80", "a\xC3(b"}) {
        EXPECT_FALSE(is_utf8(text)) << text;
    }
}

}  // namespace
