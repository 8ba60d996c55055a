/*
 * Checks what names and messages look like once written in code page 437 on Windows. Names arrive
 * as UTF-8 and are converted, while the format string and text marked as the program's own are in
 * the code page already and must pass unchanged. The message tests print to a file, close it and
 * compare its bytes, line ends included.
 */
#include "console.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "temp_dir.h"

namespace {

TEST(ConsoleWin32, ShowsAndListsNamesInCodePage437) {
    EXPECT_EQ(console_value("Z:\\AREA\\\xC3\xA9t\xC3\xA9.zip"), "Z:\\AREA\\\x82t\x82.zip");
    EXPECT_EQ(name_for_list("\xC3\xA9t\xC3\xA9.zip"), "\x82t\x82.zip");
    EXPECT_EQ(name_for_list("\xE6\x97\xA5\xE6\x9C\xAC.zip"), "??.zip");
    EXPECT_TRUE(list_spells_name("\xC3\xA9t\xC3\xA9"));
    // A '?' that belongs to the name counts as spelled, so the answer cannot come from looking for
    // '?' in the converted text.
    EXPECT_TRUE(list_spells_name("a?b"));
    EXPECT_FALSE(list_spells_name("\xE6\x97\xA5\xE6\x9C\xAC"));
    EXPECT_FALSE(list_spells_name("\xCE\xB2"));  // β: ß has byte 0xE1, β none
}

class ConsoleWin32Test : public temp_dir_test {};

TEST_F(ConsoleWin32Test, WritesMessagesToAFileAsCodePage437WithCrLf) {
    std::FILE* file = std::fopen("messages.txt", "w");
    ASSERT_NE(file, nullptr);
    console_print(file, "Fichier non trouv\x82: %s\n\n", {"Z:\\\xC3\xA9t\xC3\xA9.ZIP"});
    // Closed before it is read, as stdio may still hold the text in its buffer.
    std::fclose(file);
    EXPECT_EQ(read_file("messages.txt"), "Fichier non trouv\x82: Z:\\\x82t\x82.ZIP\r\n\r\n");
}

TEST_F(ConsoleWin32Test, WritesOurReasonsAsCodePage437AndNamesConvertedToIt) {
    std::FILE* file = std::fopen("messages.txt", "w");
    ASSERT_NE(file, nullptr);
    // A value is UTF-8 made code page 437; a reason of ours is code page 437 already, never a '?'.
    console_print(file, "%s : FILE_ID.DIZ illisible (%s)\n", {"Z:\\\xC3\xA9t\xC3\xA9.ZIP", own_text("chiffr\x82")});
    // One argument joined from three pieces, each keeping its own treatment. Converted as a single
    // UTF-8 value, the 0x82 in the last piece would be a lone continuation byte and come out as
    // '?'.
    console_print(file, "(%s)\n", {own_words("dans ") + as_value("Z:\\\xC3\xA9t\xC3\xA9") + own_words(": r\x82pertoire")});
    std::fclose(file);
    EXPECT_EQ(read_file("messages.txt"), "Z:\\\x82t\x82.ZIP : FILE_ID.DIZ illisible (chiffr\x82)\r\n"
                                         "(dans Z:\\\x82t\x82: r\x82pertoire)\r\n");
}

}  // namespace
