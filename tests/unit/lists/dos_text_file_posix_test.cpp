#include "dos_text_file.h"

#include <cerrno>

#include "temp_dir.h"

namespace {

// Where POSIX tells letter cases apart and has devices of its own.
class DosTextPosixTest : public temp_dir_test {};

TEST_F(DosTextPosixTest, TellsAReadErrorFromTheEnd) {
    std::filesystem::create_directory("dir");
    auto reader = dos_text_reader::open("dir", letter_case::exact);
    ASSERT_NE(reader, nullptr);
    std::string line;
    EXPECT_EQ(reader->read_line(line, 127), read_status::error);
    EXPECT_EQ(errno, EISDIR);
}

TEST_F(DosTextPosixTest, OpensInAnyCaseOnlyWhenAsked) {
    write_file("filelist.txt", "X\r\n");
    EXPECT_EQ(dos_text_reader::open("FILELIST.TXT", letter_case::exact), nullptr);
    EXPECT_NE(dos_text_reader::open("FILELIST.TXT", letter_case::any), nullptr);
}

TEST_F(DosTextPosixTest, ReportsAWriteErrorOnAFullDevice) {
    auto writer = dos_text_writer::append("/dev/full");
    ASSERT_NE(writer, nullptr);
    writer->write("text\n");
    EXPECT_FALSE(writer->close());
    EXPECT_EQ(writer->error().code, ENOSPC);
}

}  // namespace
