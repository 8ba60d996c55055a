// Files opened, read and failed on Windows: device names taken as files, the
// C library's error numbers for the decisions and Windows' own words for the messages.
#include "file_io.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "directory_lock.h"
#include "directory_search.h"
#include "file_facts.h"
#include "file_replacement.h"
#include "file_time.h"
#include "path_lookup.h"
#include "system_path.h"
#include "win32_error.h"
#include "win32_files_test.h"

namespace {

// What Windows itself says for the code (FormatMessage), asked here apart from error_text.
std::string windows_words(DWORD code) {
    wchar_t text[512];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  512, nullptr);
    while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' ')) --length;
    return wide_to_utf8(std::wstring_view(text, length));
}

TEST(ErrorText, IsWindowsOwnForTheCodeTheErrorCameWith) {
    const HANDLE handle = CreateFileW(system_path("Z:\\no such directory\\FILE.TXT").c_str(), GENERIC_READ, 0,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_EQ(handle, INVALID_HANDLE_VALUE);
    const DWORD code = GetLastError();
    const file_error error = last_file_error();
    // The program's decisions read the C library's number; the message, Windows' words.
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_EQ(error.system_code, code);
    EXPECT_FALSE(windows_words(code).empty());
    EXPECT_EQ(error_text(error), windows_words(code));
    EXPECT_NE(error_text(error), "No such file or directory");
}

TEST(ErrorText, OfANumberAloneIsWindowsOwnForTheCodeThatStandsForIt) {
    EXPECT_EQ(error_text(file_error{ENOENT}), windows_words(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(error_text(file_error{EACCES}), windows_words(ERROR_ACCESS_DENIED));
    EXPECT_EQ(error_text(file_error{ENOSPC}), windows_words(ERROR_DISK_FULL));
    EXPECT_EQ(error_text(file_error{EEXIST}), windows_words(ERROR_ALREADY_EXISTS));
    // The data ended early: the end of the file reached.
    EXPECT_EQ(error_text(truncated_data_error()), windows_words(ERROR_HANDLE_EOF));
    EXPECT_EQ(truncated_data_error().code, EIO);
}

class FileIoWin32Test : public win32_files_test {};

TEST_F(FileIoWin32Test, OpensFilesNamedLikeDevicesAsFiles) {
    for (const char* name : {"nul.txt", "aux.zip", "com1.zip", "prn.zip", "con"}) {
        write_through_system(name, std::string("file ") + name);
        input_file file;
        ASSERT_FALSE(file.open(name)) << name;
        std::string data(file.size(), '\0');
        EXPECT_FALSE(file.read_at(0, data.data(), data.size()));
        EXPECT_EQ(data, std::string("file ") + name);
        EXPECT_EQ(read_file_start(name, 4), "file");
    }
    search_record record;
    std::vector<std::string> found;
    for (bool more = find_first(in_root("*.*"), record); more; more = find_next(record)) {
        if (record.name != "." && record.name != "..") found.push_back(record.name + ":" + std::to_string(record.size));
    }
    EXPECT_EQ(found, (std::vector<std::string>{"aux.zip:12", "com1.zip:13", "con:8", "nul.txt:12", "prn.zip:12"}));
    // Removed here: std::filesystem, which cleans up after the test, would meet the devices.
    for (const char* name : {"nul.txt", "aux.zip", "com1.zip", "prn.zip", "con"}) EXPECT_FALSE(delete_file(name)) << name;
}

TEST_F(FileIoWin32Test, TellsErrorsByTheCLibrarysNumbers) {
    input_file missing;
    EXPECT_EQ(missing.open("missing.zip").code, ENOENT);
    EXPECT_EQ(missing.open("no\\dir\\missing.zip").code, ENOENT);
    write_file("held", "x");
    const HANDLE held = CreateFileW(system_path("held").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    input_file shared;
    EXPECT_EQ(shared.open("held").code, EACCES);
    CloseHandle(held);
    output_file out;
    EXPECT_EQ(out.create_unique(in_root("none"), ".ztools-").code, ENOENT);
    EXPECT_FALSE(out.create_unique(root_ + "\\", ".ztools-"));
    EXPECT_EQ(out.path().rfind(root_ + "\\.ztools-", 0), 0u);
}

}  // namespace
