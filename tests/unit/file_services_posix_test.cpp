#include "path_lookup.h"
#include "file_facts.h"
#include "own_file.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "directory_search.h"
#include "file_lock.h"
#include "temp_dir.h"

namespace {

// Where POSIX tells letter cases apart, has no drive letters, and hides dot files by their name.
class FileServicesPosixTest : public temp_dir_test {};

TEST_F(FileServicesPosixTest, ResolvesInAnyCaseOnlyWhenAsked) {
    std::filesystem::create_directories("Srv/Files");
    write_file("Srv/Files/game.zip", "x");
    EXPECT_FALSE(resolve_path("SRV/FILES/GAME.ZIP", letter_case::exact).has_value());
    EXPECT_FALSE(resolve_path("Q:/Srv", letter_case::any).has_value());
}

TEST_F(FileServicesPosixTest, ExactMatchWinsThenFirstInByteOrder) {
    write_file("prediz.bat", "1");
    write_file("PreDiz.bat", "2");
    EXPECT_EQ(resolve_path("PREDIZ.BAT", letter_case::any).value(), "PreDiz.bat");
    write_file("PREDIZ.BAT", "3");
    EXPECT_EQ(resolve_path("PREDIZ.BAT", letter_case::any).value(), "PREDIZ.BAT");
}

TEST_F(FileServicesPosixTest, HidesDotFilesAndTakesNamesExactly) {
    write_file("plain", "x");
    write_file(".hidden", "x");
    EXPECT_EQ(file_attributes(".hidden").value(), attribute_archive | attribute_hidden);
    EXPECT_FALSE(file_exists("PLAIN", letter_case::exact));
    EXPECT_TRUE(delete_file("PLAIN"));
    EXPECT_TRUE(file_exists("plain", letter_case::exact));
}

TEST(DosDateTime, UsesLocalTimeAndHoldsToTheRange) {
    setenv("TZ", "UTC", 1);
    tzset();
    dos_date_time d = dos_date_time_of(731160000);  // 1993-03-03 12:00:00 UTC
    EXPECT_EQ(d.date, ((1993 - 1980) << 9) | (3 << 5) | 3);
    EXPECT_EQ(d.time, (12 << 11));
    EXPECT_EQ(dos_date_time_of(0).date, (1 << 5) | 1);
    EXPECT_EQ(dos_date_time_of(0).time, 0);
    dos_date_time late = dos_date_time_of(static_cast<std::time_t>(5000000000LL));
    EXPECT_EQ(late.date, (127 << 9) | (12 << 5) | 31);
}

// The way back from a local time, without mktime: the moment whose local
// time it is, as mktime finds it, in a zone with summer time (the rule of
// central Europe, written out so that no zone file is needed), on both sides
// of each change and for dates from 1980 to 2107.
TEST(LocalTime, TimeOfLocalIsMktimesMoment) {
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    int compared = 0;
    for (std::int64_t moment = 315532800; moment < 4354819200LL; moment += 3 * 86400 + 3677) {
        const calendar_time local = local_time_of(static_cast<std::time_t>(moment));
        std::tm fields{};
        fields.tm_year = local.year - 1900;
        fields.tm_mon = local.month - 1;
        fields.tm_mday = local.day;
        fields.tm_hour = local.hour;
        fields.tm_min = local.minute;
        fields.tm_sec = local.second;
        fields.tm_isdst = -1;
        const std::time_t expected = std::mktime(&fields);
        // The hour that autumn's change shows twice is either moment: mktime's choice is its own.
        if (local_time_of(expected).hour != local.hour) continue;
        EXPECT_EQ(time_of_local(local), expected) << local.year << "-" << local.month << "-" << local.day << " "
                                                  << local.hour << ":" << local.minute;
        ++compared;
    }
    EXPECT_GT(compared, 15000);
    const calendar_time summer{1994, 6, 7, 20, 15, 0};
    EXPECT_EQ(time_of_local(summer), 771012900);  // 18:15 UTC
    setenv("TZ", "UTC", 1);
    tzset();
}

class DirectorySearchPosixTest : public temp_dir_test {};

TEST_F(DirectorySearchPosixTest, FindsNothingOnADriveAndHidesDotFiles) {
    std::filesystem::create_directory("area");
    write_file("area/.hidden.zip", "z");
    search_record record;
    EXPECT_FALSE(find_first("Q:/area/*.*", record));
    ASSERT_TRUE(find_first("area/*.zip", record));
    EXPECT_EQ(record.name, ".hidden.zip");
    EXPECT_EQ(record.attribute, attribute_archive | attribute_hidden);
}

// A run that waited for an archive's lock while another replaced the archive
// locks, and works on, the file the name stands for once the wait is over.
TEST_F(FileServicesPosixTest, ALockWaitedForIsTakenAgainOnTheFileThatReplacedIt) {
    write_file("GAME.ZIP", "old");
    write_file("NEW.ZIP", "new");
    file_lock held = lock_file("GAME.ZIP", lock_mode::exclusive, nullptr);
    ASSERT_TRUE(held.held());
    std::atomic<bool> waiting{false};
    file_key locked;
    std::thread other([&] {
        const file_lock lock = lock_file("GAME.ZIP", lock_mode::exclusive, [&] { waiting = true; });
        locked = lock.key();
    });
    for (int tries = 0; !waiting && tries < 10000; ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(waiting);
    ASSERT_EQ(std::rename("NEW.ZIP", "GAME.ZIP"), 0);
    const std::optional<file_key> replaced = key_of("GAME.ZIP");
    held.release();
    other.join();
    ASSERT_TRUE(replaced);
    EXPECT_EQ(locked, *replaced);
}

}  // namespace

namespace {

class OwnFilePosixTest : public temp_dir_test {};

TEST_F(OwnFilePosixTest, NeverFollowsALinkNorBlocksOnAFifo) {
    write_file("target", "root's own");
    std::filesystem::create_symlink("target", "LINK");
    std::filesystem::create_directory("DIR");
    std::filesystem::create_directory_symlink("DIR", "DIRLINK");
    own_file file;
    EXPECT_EQ(file.create("LINK").code, EEXIST);  // O_EXCL: the link is never followed
    EXPECT_EQ(file.create("DIRLINK").code, EEXIST);
    EXPECT_EQ(read_file("target"), "root's own");
    own_file_refusal refusal = own_file_refusal::none;
    EXPECT_TRUE(file.open_checked("LINK", refusal));
    EXPECT_EQ(refusal, own_file_refusal::link);
    EXPECT_EQ(entry_facts_of("LINK").value().kind, entry_kind::link);
    EXPECT_EQ(entry_facts_of("DIRLINK").value().kind, entry_kind::link);
    ASSERT_EQ(mkfifo("FIFO", 0600), 0);
    EXPECT_TRUE(file.open_checked("FIFO", refusal));
    EXPECT_EQ(refusal, own_file_refusal::not_regular);
    std::filesystem::create_hard_link("target", "HARD");
    EXPECT_TRUE(file.open_checked("HARD", refusal));
    EXPECT_EQ(refusal, own_file_refusal::other_links);
}

TEST_F(OwnFilePosixTest, IsMadeForTheUserAlone) {
    own_file file;
    ASSERT_FALSE(file.create("OWN"));
    struct stat info;
    ASSERT_EQ(stat("OWN", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(OwnFilePosixTest, IsNotNamedByAReplacementUnderItsName) {
    own_file file;
    ASSERT_FALSE(file.create("OWN"));
    ASSERT_EQ(std::rename("OWN", "MOVED"), 0);
    write_file("OWN", "a replacement");
    EXPECT_FALSE(file.named_by("OWN"));
    EXPECT_TRUE(file.named_by("MOVED"));
}

}  // namespace
