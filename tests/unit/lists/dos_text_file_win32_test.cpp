// The working file removed while a text reader or writer holds it open, on Windows, as unlink does on POSIX.
#include "dos_text_file.h"

#include "file_facts.h"
#include "temp_dir.h"

namespace {

class DosTextFileWin32Test : public temp_dir_test {};

TEST_F(DosTextFileWin32Test, AFileBeingReadCanBeRemoved) {
    // As unlink does on POSIX: Ctrl-C removes FILE_ID.DIZ whatever the run holds open.
    write_file("FILE_ID.DIZ", "text\r\n");
    auto reader = dos_text_reader::open("FILE_ID.DIZ", letter_case::exact);
    ASSERT_NE(reader, nullptr);
    EXPECT_FALSE(delete_file("FILE_ID.DIZ"));
    reader.reset();
    EXPECT_FALSE(file_exists("FILE_ID.DIZ", letter_case::exact));
}

}  // namespace
