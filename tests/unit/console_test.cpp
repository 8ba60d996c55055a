#include "console.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(Console, ConvertsCodePage437ToUtf8) {
    EXPECT_EQ(cp437_to_utf8("Ins\x8Are"), "Ins\xC3\xA8re");
    EXPECT_EQ(cp437_to_utf8("ajout\x82"), "ajout\xC3\xA9");
    EXPECT_EQ(cp437_to_utf8("\x85 \xFE"), "\xC3\xA0 \xE2\x96\xA0");
    EXPECT_EQ(cp437_to_utf8("\xC4\xB3\xDB\xFF"), "\xE2\x94\x80\xE2\x94\x82\xE2\x96\x88\xC2\xA0");
    EXPECT_EQ(cp437_to_utf8("plain\n"), "plain\n");
}

std::string printed(std::string_view format, std::initializer_list<std::string_view> values) {
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&data, &size);
    console_print(stream, format, values);
    std::fclose(stream);
    std::string text(data, size);
    free(data);
    return text;
}

TEST(Console, ConvertsTheMessageButNotItsValues) {
    setenv("LC_ALL", "", 1);
    setenv("LC_CTYPE", "C.UTF-8", 1);
    console_init();
    ASSERT_TRUE(console_is_utf8());
    EXPECT_EQ(printed("Fichier non trouv\x82: %s\n\n", {"/x/\x82.ZIP"}), "Fichier non trouv\xC3\xA9: /x/\x82.ZIP\n\n");

    setenv("LC_CTYPE", "C", 1);
    console_init();
    EXPECT_FALSE(console_is_utf8());
    EXPECT_EQ(printed("Fichier non trouv\x82: %s\n\n", {"A"}), "Fichier non trouv\x82: A\n\n");
    unsetenv("LC_CTYPE");
}

}  // namespace
