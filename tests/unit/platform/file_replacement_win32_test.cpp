// The safe replacement of an archive on Windows: its name and attributes kept, a read-only one refused.
#include "file_replacement.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "directory_lock.h"
#include "directory_search.h"
#include "file_facts.h"
#include "file_io.h"
#include "file_time.h"
#include "path_lookup.h"
#include "system_path.h"
#include "win32_files_test.h"

namespace {

class FileReplacementWin32Test : public win32_files_test {};

TEST_F(FileReplacementWin32Test, ReplacesAnArchiveKeepingItsNameAndAttributes) {
    write_file("Game.Zip", "old");
    SetFileAttributesW(system_path("Game.Zip").c_str(),
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    {
        // The inner scope ends the replacement's life before the directory is listed, so that
        // anything its destructor does has been done by then.
        file_replacement replacement;
        // Asked for as "GAME.ZIP" while the disk has "Game.Zip": the existing file must be
        // recognised, and its own spelling must survive, as the listing below checks. These calls
        // return a failure, so false means success.
        ASSERT_FALSE(replacement.begin("GAME.ZIP", false));
        EXPECT_TRUE(replacement.replaces_existing());
        ASSERT_FALSE(replacement.output().write("new", 3));
        ASSERT_FALSE(replacement.commit());
    }
    EXPECT_EQ(read_file("Game.Zip"), "new");
    // The hidden and system attributes were set on the old file, so the new contents must have
    // been given them.
    EXPECT_EQ(attributes("Game.Zip"), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(".")) left.push_back(entry.path().filename().u8string());
    // The archive being the only entry left proves two things: no working file remains, and no
    // second file appeared under the other spelling.
    EXPECT_EQ(left, (std::vector<std::string>{"Game.Zip"}));
}

TEST_F(FileReplacementWin32Test, RefusesAReadOnlyArchiveBeforeWritingAnything) {
    write_file("LOCKED.ZIP", "old");
    make_read_only("LOCKED.ZIP");
    file_replacement replacement;
    // The refusal comes from begin itself, so a caller learns of it before producing any output.
    // The output was never opened, and the old contents are untouched.
    step_failure failed = replacement.begin("LOCKED.ZIP", false);
    ASSERT_TRUE(failed.has_value());
    // In the words of Windows' own file properties.
    EXPECT_EQ(failed->text().bytes(), "fichier en lecture seule (attrib -r pour le modifier)");
    EXPECT_FALSE(replacement.output().is_open());
    EXPECT_EQ(read_file("LOCKED.ZIP"), "old");
}

}  // namespace
