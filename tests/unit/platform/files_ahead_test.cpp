// The files opened ahead of a run: in the list's order, each the file its
// path names, none locked.
#include "files_ahead.h"

#include <string>
#include <vector>

#include "file_lock.h"
#include "temp_dir.h"

namespace {

class FilesAheadTest : public temp_dir_test {};

// The files opened ahead come in the list's order, each the file its path
// names (its facts and bytes its own, once locked), with none locked ahead; one the run passes
// over is let go, one that cannot be opened says why, and a path that is
// none of the list's gives nothing, for the caller to open. More files than
// any window, so that the helpers wait for the run and go on.
TEST_F(FilesAheadTest, FilesOpenedAheadComeInOrderAndUnlocked) {
    constexpr int count = 700;
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        const std::string name = "F" + std::to_string(1000 + i) + ".ZIP";
        write_file(name, std::string(static_cast<std::size_t>(i % 50 + 1), static_cast<char>('a' + i % 26)));
        paths.push_back(in_root(name));
    }
    paths.insert(paths.begin() + 10, in_root("MISSING.ZIP"));
    files_ahead ahead(paths, 8);
    for (int i = 0; i < count; ++i) {
        if (i % 7 == 3) continue;  // passed over by the run
        file_lock file = ahead.take(in_root("F" + std::to_string(1000 + i) + ".ZIP"));
        ASSERT_TRUE(file.file().is_open()) << i;
        EXPECT_FALSE(file.held());
        // Not locked ahead: another lock is had at once, and this one after it is let go.
        if (i % 100 == 0) {
            file_lock other = lock_file(paths[static_cast<std::size_t>(i + (i >= 10 ? 1 : 0))], lock_mode::exclusive, nullptr);
            EXPECT_TRUE(other.held());
        }
        // Its facts and bytes are read once it is locked, and are its own.
        file.lock(lock_mode::shared, nullptr);
        ASSERT_TRUE(file.held()) << i;
        ASSERT_EQ(file.file().size(), static_cast<std::uint64_t>(i % 50 + 1)) << i;
        char first = 0;
        ASSERT_FALSE(file.file().read_at(0, &first, 1));
        EXPECT_EQ(first, static_cast<char>('a' + i % 26)) << i;
        if (i == 9) {
            file_lock missing = ahead.take(in_root("MISSING.ZIP"));
            EXPECT_FALSE(missing.file().is_open());
            EXPECT_EQ(missing.error().code, ENOENT);
        }
    }
    EXPECT_FALSE(ahead.take(in_root("OTHER.ZIP")).file().is_open());
}

}  // namespace
