// A file's lock on POSIX, taken again on the file that replaced the one waited for.
#include "file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "file_facts.h"
#include "temp_dir.h"

namespace {

// Where POSIX tells letter cases apart, has no drive letters, and hides dot files by their name.
class FileLockPosixTest : public temp_dir_test {};

// A run that waited for an archive's lock while another replaced the archive
// locks, and works on, the file the name stands for once the wait is over.
TEST_F(FileLockPosixTest, ALockWaitedForIsTakenAgainOnTheFileThatReplacedIt) {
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

// The lock is taken on the very handle the file is read through, its facts
// read once held; after a wait it finds the file that replaced it, as the
// name stands then.
TEST_F(FileLockPosixTest, TheLockIsTakenOnTheHandleItReadsThrough) {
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

}  // namespace
