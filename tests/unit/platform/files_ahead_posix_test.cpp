// The files opened ahead on POSIX: a FIFO never blocks, and the window keeps
// to the descriptors the run may have.
#include "files_ahead.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "file_lock.h"
#include "temp_dir.h"

namespace {

class FilesAheadPosixTest : public temp_dir_test {};

// Opened ahead: a FIFO opens without blocking and is no regular file; the
// descriptors the run may have bound the window (a limit of 40 here), and
// every file still comes, in order.
TEST_F(FilesAheadPosixTest, FilesOpenedAheadNeverBlockAndKeepToTheDescriptorLimit) {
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

}  // namespace
