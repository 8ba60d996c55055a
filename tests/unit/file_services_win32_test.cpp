#include "path_lookup.h"
#include "file_facts.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "directory_lock.h"
#include "directory_search.h"
#include "dos_text_file.h"
#include "file_io.h"
#include "file_replacement.h"
#include "file_time.h"
#include "system_path.h"
#include "temp_dir.h"

namespace {

// The drive U:, which CTest's set-up makes (a link in the wine prefix's
// dosdevices, and ZTOOLS_TEST_DRIVE=U), with a directory AREA holding
// LIST.TXT; V: is never a drive.
class DrivesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("ZTOOLS_TEST_DRIVE") == nullptr) GTEST_SKIP() << "no test drive (run by CTest)";
        ASSERT_NE(GetDriveTypeW(L"U:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
    }
    void TearDown() override { SetEnvironmentVariableW(L"=U:", nullptr); }
};

TEST_F(DrivesTest, EachDriveHasItsCurrentDirectory) {
    drive_environment env = platform_drive_environment();
    EXPECT_EQ(env.separator, '\\');
    EXPECT_EQ(env.max_length, 259u);
    EXPECT_EQ(env.current_directories.count("U:"), 1u);
    EXPECT_EQ(env.current_directories["U:"], "");
    EXPECT_EQ(env.current_directories.count("V:"), 0u);
    // As cmd.exe keeps it: cd /d U:\AREA sets =U:.
    SetEnvironmentVariableW(L"=U:", L"U:\\AREA");
    env = platform_drive_environment();
    EXPECT_EQ(env.current_directories["U:"], "\\AREA");
}

TEST_F(DrivesTest, ADriveAndARelativePathWorkAsOnMsDos) {
    SetEnvironmentVariableW(L"=U:", L"U:\\AREA");
    EXPECT_EQ(platform_full_path("U:LIST.TXT").value(), "U:\\AREA\\LIST.TXT");
    EXPECT_EQ(platform_full_path("u:..\\AREA\\.\\LIST.TXT").value(), "u:\\AREA\\LIST.TXT");
    EXPECT_EQ(platform_full_path("U:\\").value(), "U:\\");
    EXPECT_FALSE(platform_full_path("V:LIST.TXT").has_value());
    EXPECT_EQ(platform_full_path("V:\\LIST.TXT").value(), "V:\\LIST.TXT");
    EXPECT_TRUE(file_exists("U:LIST.TXT", letter_case::exact));
    EXPECT_EQ(resolve_path("U:\\area\\list.txt", letter_case::any).value(), "U:\\AREA\\LIST.TXT");
    search_record record;
    ASSERT_TRUE(find_first("U:*.TXT", record));
    EXPECT_EQ(record.name, "LIST.TXT");
    EXPECT_EQ(record.directory, "U:");
    ASSERT_TRUE(find_first("U:\\AREA\\*.TXT", record));
    EXPECT_EQ(record.directory, "U:\\AREA\\");
    stream_input list;
    EXPECT_FALSE(list.open("U:LIST.TXT"));
}

TEST(SystemPath, GivesFullPathsThatNoDeviceNameTakes) {
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    std::wstring here = current;
    if (here.back() != L'\\') here += L'\\';
    EXPECT_EQ(system_path("nul.txt"), L"\\\\?\\" + here + L"nul.txt");
    EXPECT_EQ(system_path("C:/AREA/./x/../AUX.ZIP"), L"\\\\?\\C:\\AREA\\AUX.ZIP");
    EXPECT_EQ(system_path("\\\\server\\share\\dir\\..\\f.zip"), L"\\\\?\\UNC\\server\\share\\f.zip");
    EXPECT_EQ(system_path("//server/share"), L"\\\\?\\UNC\\server\\share");
    EXPECT_EQ(system_path("\\\\?\\C:\\x"), L"\\\\?\\C:\\x");
    EXPECT_EQ(platform_full_path("\\\\server\\share\\dir\\..\\f.zip").value(), "\\\\server\\share\\f.zip");
    EXPECT_EQ(platform_full_path("//server/share/a/b").value(), "\\\\server\\share\\a\\b");
}

TEST(ErrorText, IsTheCLibrarysAsOnPosix) {
    EXPECT_EQ(error_text(file_error{ENOENT}), "No such file or directory");
    EXPECT_EQ(error_text(file_error{EACCES}), "Permission denied");
    EXPECT_EQ(error_text(file_error{ENOSPC}), "No space left on device");
    EXPECT_EQ(error_text(file_error{EEXIST}), "File exists");
}

TEST(FileTime, ConvertsToTimespecAndBack) {
    const timespec cases[] = {{0, 0}, {768227696, 123456700}, {-1, 999999900}, {4102444800, 100}};
    for (const timespec& when : cases) {
        const timespec back = timespec_from_filetime(filetime_from_timespec(when));
        EXPECT_EQ(back.tv_sec, when.tv_sec);
        EXPECT_EQ(back.tv_nsec, when.tv_nsec);
    }
    FILETIME epoch = filetime_from_time(0);
    EXPECT_EQ((static_cast<std::uint64_t>(epoch.dwHighDateTime) << 32) | epoch.dwLowDateTime, 116444736000000000ull);
}

// The tests run with TZ=UTC (set by CTest), which wine follows.
TEST(FileTime, GivesTheMsDosFormsHeldToTheirRange) {
    const dos_date_time may_1994 = pack_dos_date_time(local_time_of_filetime(filetime_from_time(768227696)));  // 1994-05-06 12:34:56
    EXPECT_EQ(may_1994.date, 0x1CA6);
    EXPECT_EQ(may_1994.time, 0x645C);
    const dos_date_time odd = dos_date_time_of(768227697);  // an odd second rounds down
    EXPECT_EQ(odd.time, 0x645C);
    EXPECT_EQ(dos_date_time_of(0).date, (1 << 5) | 1);
    EXPECT_EQ(dos_date_time_of(0).time, 0);
    const dos_date_time late = dos_date_time_of(static_cast<std::time_t>(5000000000LL));
    EXPECT_EQ(late.date, (127 << 9) | (12 << 5) | 31);
    EXPECT_EQ(late.time, (23 << 11) | (59 << 5) | 29);
}

class FileServicesWin32Test : public temp_dir_test {
protected:
    // Written through a \\?\ path: the C library would open the device nul.txt names.
    static void write_through_system(const std::string& name, const std::string& bytes) {
        const HANDLE file = CreateFileW(system_path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }
    static DWORD attributes(const std::string& name) { return GetFileAttributesW(system_path(name).c_str()); }
};

TEST_F(FileServicesWin32Test, OpensFilesNamedLikeDevicesAsFiles) {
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

TEST_F(FileServicesWin32Test, TellsErrorsByTheCLibrarysNumbers) {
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

TEST_F(FileServicesWin32Test, SearchesGiveTheDosAttributesAndLargeSizes) {
    write_file("hidden.zip", "z");
    SetFileAttributesW(system_path("hidden.zip").c_str(),
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    write_file("large.zip", "z");
    const HANDLE large = CreateFileW(system_path("large.zip").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = 5LL << 30;
    ASSERT_TRUE(SetFileInformationByHandle(large, FileEndOfFileInfo, &end, sizeof end));
    CloseHandle(large);
    search_record record;
    ASSERT_TRUE(find_first(in_root("*.ZIP"), record));
    EXPECT_EQ(record.name, "hidden.zip");
    EXPECT_EQ(record.attribute, attribute_hidden | attribute_system | attribute_archive);
    EXPECT_EQ(file_attributes("HIDDEN.ZIP").value(), attribute_hidden | attribute_system | attribute_archive);
    ASSERT_TRUE(find_next(record));
    EXPECT_EQ(record.size, 5ull << 30);
}

TEST_F(FileServicesWin32Test, ReplacesAnArchiveKeepingItsNameAndAttributes) {
    write_file("Game.Zip", "old");
    SetFileAttributesW(system_path("Game.Zip").c_str(),
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    {
        file_replacement replacement;
        ASSERT_FALSE(replacement.begin("GAME.ZIP", false));
        EXPECT_TRUE(replacement.replaces_existing());
        ASSERT_FALSE(replacement.output().write("new", 3));
        ASSERT_FALSE(replacement.commit());
    }
    EXPECT_EQ(read_file("Game.Zip"), "new");
    EXPECT_EQ(attributes("Game.Zip"), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(".")) left.push_back(entry.path().filename().u8string());
    EXPECT_EQ(left, (std::vector<std::string>{"Game.Zip"}));
}

TEST_F(FileServicesWin32Test, RefusesAReadOnlyArchiveBeforeWritingAnything) {
    write_file("LOCKED.ZIP", "old");
    make_read_only("LOCKED.ZIP");
    file_replacement replacement;
    step_failure failed = replacement.begin("LOCKED.ZIP", false);
    ASSERT_TRUE(failed.has_value());
    // In the words of Windows' own file properties.
    EXPECT_EQ(failed->text(), "fichier en lecture seule (attrib -r pour le modifier)");
    EXPECT_FALSE(replacement.output().is_open());
    EXPECT_EQ(read_file("LOCKED.ZIP"), "old");
}

TEST_F(FileServicesWin32Test, RemovesTheWorkingFileWhileItIsOpen) {
    // As unlink does on POSIX: Ctrl-C removes FILE_ID.DIZ whatever the run holds open.
    auto writer = dos_text_writer::create("FILE_ID.DIZ");
    ASSERT_NE(writer, nullptr);
    writer->write("text\n");
    EXPECT_FALSE(delete_file("FILE_ID.DIZ"));
    writer->close();
    EXPECT_FALSE(file_exists("FILE_ID.DIZ", letter_case::exact));
    write_file("FILE_ID.DIZ", "text\r\n");
    auto reader = dos_text_reader::open("FILE_ID.DIZ", letter_case::exact);
    ASSERT_NE(reader, nullptr);
    EXPECT_FALSE(delete_file("FILE_ID.DIZ"));
    reader.reset();
    EXPECT_FALSE(file_exists("FILE_ID.DIZ", letter_case::exact));
}

TEST_F(FileServicesWin32Test, TheDirectoryLockExcludesASecondRunOnly) {
    bool waited = false;
    directory_lock lock = lock_current_directory([&waited] { waited = true; });
    ASSERT_TRUE(lock.held());
    EXPECT_FALSE(waited);
    const HANDLE second = CreateFileW(system_path(".").c_str(), FILE_ADD_FILE | SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    EXPECT_EQ(second, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // Meanwhile the directory is searched and written as ever.
    write_file("new.zip", "z");
    search_record record;
    EXPECT_TRUE(find_first(in_root("*.*"), record));
    EXPECT_EQ(record.name, "new.zip");
    EXPECT_FALSE(delete_file("new.zip"));
}

}  // namespace
