/*
 * Checks which bytes reach a POSIX terminal and a file list. The program's own words are held in
 * code page 437 and converted to the locale's character set, while values such as file names pass
 * through unchanged. The locale is read by console_init, so each test sets the variables first and
 * calls it again after every change.
 */
#include "console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

std::string printed(std::string_view format, std::initializer_list<message_argument> values) {
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&data, &size);
    console_print(stream, format, values);
    // The buffer and its size are settled only once the stream is closed; the buffer then belongs
    // to the caller and is released with free.
    std::fclose(stream);
    std::string text(data, size);
    free(data);
    return text;
}

TEST(ConsolePosix, ConvertsTheMessageButNotItsValues) {
    setenv("LC_ALL", "", 1);
    setenv("LC_CTYPE", "C.UTF-8", 1);
    console_init();
    // Byte 82 is é in code page 437. If the UTF-8 locale did not take effect, the checks below
    // would mean nothing, so the test stops here.
    ASSERT_EQ(console_text("\x82"), "\xC3\xA9");
    EXPECT_EQ(printed("Fichier non trouv\x82: %s\n\n", {"/x/\x82.ZIP"}), "Fichier non trouv\xC3\xA9: /x/\x82.ZIP\n\n");

    setenv("LC_CTYPE", "C", 1);
    console_init();
    EXPECT_EQ(console_text("\x82"), "\x82");
    EXPECT_EQ(printed("Fichier non trouv\x82: %s\n\n", {"A"}), "Fichier non trouv\x82: A\n\n");
    unsetenv("LC_CTYPE");
}

TEST(ConsolePosix, ConvertsOurWordsInTheValuesButNotTheValues) {
    setenv("LC_ALL", "", 1);
    setenv("LC_CTYPE", "C.UTF-8", 1);
    console_init();
    // A reason of ours is converted as the message is; a name stays the file system's bytes.
    EXPECT_EQ(printed("%s : FILE_ID.DIZ illisible (%s)\n", {"/x/\x82.ZIP", own_text("chiffr\x82")}),
              "/x/\x82.ZIP : FILE_ID.DIZ illisible (chiffr\xC3\xA9)\n");
    // The literal is split after \x82 because the following "e" would otherwise be read as another
    // hexadecimal digit.
    const message_text reason = own_words("impossible de cr\x82" "er un fichier temporaire dans ") +
                                as_value("/tmp/\xC3\xA9t\xC3\xA9") + own_words(": ") + as_value("Permission denied");
    EXPECT_EQ(printed("Erreur: archive non mise \x85 jour (%s)\n", {reason}),
              "Erreur: archive non mise \xC3\xA0 jour (impossible de cr\xC3\xA9" "er un fichier temporaire dans "
              "/tmp/\xC3\xA9t\xC3\xA9: Permission denied)\n");

    setenv("LC_CTYPE", "C", 1);
    console_init();
    // With the C locale neither kind of part is converted, so the two encodings stand side by side
    // in one line.
    EXPECT_EQ(printed("(%s)", {reason}), "(impossible de cr\x82" "er un fichier temporaire dans /tmp/\xC3\xA9t\xC3\xA9: "
                                         "Permission denied)");
    unsetenv("LC_CTYPE");
}

TEST(ConsolePosix, ListsUtf8NamesInCodePage437AndOthersAsTheirBytes) {
    EXPECT_EQ(name_for_list("\xC3\xA9t\xC3\xA9.zip"), "\x82t\x82.zip");
    EXPECT_EQ(name_for_list("GAME.ZIP"), "GAME.ZIP");
    // A character that code page 437 lacks becomes '?'.
    EXPECT_EQ(name_for_list("\xE6\x97\xA5\xE6\x9C\xAC.zip"), "??.zip");
    // No UTF-8 text: a name from an MS-DOS disk, in its code page already.
    EXPECT_EQ(name_for_list("\x82t\x82.zip"), "\x82t\x82.zip");
    EXPECT_EQ(name_for_list("MTEST.LB\xD2"), "MTEST.LB\xD2");
    EXPECT_TRUE(list_spells_name("\xC3\xA9t\xC3\xA9.zip"));
    EXPECT_TRUE(list_spells_name("\x82t\x82.zip"));
    // A question mark that is really in the name counts as spelled; one put in for a lost
    // character does not.
    EXPECT_TRUE(list_spells_name("a?b"));
    EXPECT_FALSE(list_spells_name("\xE6\x97\xA5\xE6\x9C\xAC.zip"));
    // This is the Greek beta, U+03B2; code page 437 has only the similar sharp s, so the list
    // cannot spell it.
    EXPECT_FALSE(list_spells_name("\xCE\xB2"));
    // The messages show names as the file system spells them.
    EXPECT_EQ(console_value("/area/\xC3\xA9t\xC3\xA9.zip"), "/area/\xC3\xA9t\xC3\xA9.zip");
}

}  // namespace
