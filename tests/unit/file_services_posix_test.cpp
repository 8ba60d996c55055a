#include "path_lookup.h"
#include "file_facts.h"
#include "own_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "directory_search.h"
#include "file_lock.h"
#include "files_ahead.h"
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

// A search of kinds alone tells a plain file and a directory by what the
// directory lists (no date, no size: 0), a link in full, as the full search
// does; the full search reads every entry's size.
TEST_F(DirectorySearchPosixTest, KindsAloneTellPlainFilesAndDirectoriesAndLinksInFull) {
    write_file("A.ZIP", "12345");
    std::filesystem::create_directory("B.ZIP");
    std::filesystem::create_symlink("A.ZIP", "C.ZIP");
    std::filesystem::create_symlink("B.ZIP", "D.ZIP");
    for (search_detail detail : {search_detail::kinds, search_detail::full}) {
        search_record record;
        ASSERT_TRUE(find_first("*.ZIP", record, detail));
        EXPECT_EQ(record.name, "A.ZIP");
        EXPECT_EQ(record.attribute, attribute_archive);
        EXPECT_FALSE(record.symbolic_link);
        EXPECT_EQ(record.size, detail == search_detail::kinds ? 0u : 5u);
        ASSERT_TRUE(find_next(record));
        EXPECT_EQ(record.name, "B.ZIP");
        EXPECT_EQ(record.attribute & attribute_directory, attribute_directory);
        ASSERT_TRUE(find_next(record));
        EXPECT_EQ(record.name, "C.ZIP");
        EXPECT_TRUE(record.symbolic_link);
        EXPECT_EQ(record.size, 5u);  // the file it names
        ASSERT_TRUE(find_next(record));
        EXPECT_EQ(record.name, "D.ZIP");
        EXPECT_TRUE(record.symbolic_link);
        EXPECT_EQ(record.attribute & attribute_directory, attribute_directory);
        EXPECT_FALSE(find_next(record));
        // Described again in full, as it stands.
        record.name = "A.ZIP";
        ASSERT_TRUE(refresh_entry(record));
        EXPECT_EQ(record.size, 5u);
    }
}

// Opened ahead: a FIFO opens without blocking and is no regular file; the
// descriptors the run may have bound the window (a limit of 40 here), and
// every file still comes, in order.
TEST_F(DirectorySearchPosixTest, FilesOpenedAheadNeverBlockAndKeepToTheDescriptorLimit) {
    ASSERT_EQ(mkfifo("FIFO.ZIP", 0600), 0);
    std::vector<std::string> paths{"FIFO.ZIP"};
    for (int i = 0; i < 400; ++i) {
        write_file("F" + std::to_string(1000 + i), "x");
        paths.push_back("F" + std::to_string(1000 + i));
    }
    struct rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    struct rlimit low = before;
    low.rlim_cur = 40;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    {
        files_ahead ahead(paths, 8);
        file_lock fifo = ahead.take("FIFO.ZIP");
        EXPECT_TRUE(fifo.file().is_open());
        EXPECT_FALSE(fifo.file().facts().regular);
        for (std::size_t i = 1; i < paths.size(); ++i) {
            file_lock file = ahead.take(paths[i]);
            ASSERT_TRUE(file.file().is_open()) << paths[i] << " " << file.error().code;
        }
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
}

// The lock is taken on the very handle the file is read through, its facts
// read once held; after a wait it finds the file that replaced it, as the
// name stands then.
TEST_F(DirectorySearchPosixTest, TheLockIsTakenOnTheHandleItReadsThrough) {
    write_file("GAME.ZIP", "old!");
    file_lock lock;
    ASSERT_FALSE(lock.open("GAME.ZIP"));
    EXPECT_EQ(lock.file().size(), 0u);  // the facts wait for the lock
    lock.lock(lock_mode::shared, nullptr);
    ASSERT_TRUE(lock.held());
    EXPECT_EQ(lock.file().size(), 4u);
    char bytes[4];
    ASSERT_FALSE(lock.file().read_at(0, bytes, 4));
    EXPECT_EQ(std::string(bytes, 4), "old!");
    // The same descriptor holds it: flock on another is refused while it lives.
    const int other = open("GAME.ZIP", O_RDONLY);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    lock.release();
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
}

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
