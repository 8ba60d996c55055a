/*
 * Checks on real files that the per-user state directory and the key in it are created with narrow
 * permissions and refused once those are loosened. Each test works below its own temporary root:
 * user_state_directory finds the directory through XDG_STATE_HOME, and run_key_in makes or reads
 * the file named key in a given directory. Refusals must come with a step_failure whose text names
 * the path at fault.
 */
#include "user_state.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "temp_dir.h"

namespace {

class UserStatePosixTest : public temp_dir_test {
protected:
    std::string state() const { return root_ + "/state/ztools"; }
};

TEST_F(UserStatePosixTest, MakesTheDirectoryAndTheKeyOnceForTheUserAlone) {
    setenv("XDG_STATE_HOME", (root_ + "/state").c_str(), 1);
    step_failure why;
    const std::optional<std::string> directory = user_state_directory(&why);
    // The variable belongs to the whole process, so it is removed before the first ASSERT, which
    // could leave the test early.
    unsetenv("XDG_STATE_HOME");
    ASSERT_TRUE(directory) << why->text().bytes();
    EXPECT_EQ(*directory, state());
    struct stat info;
    ASSERT_EQ(stat(directory->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const std::optional<hash_key> made = run_key_in(*directory, &why);
    ASSERT_TRUE(made) << why->text().bytes();
    ASSERT_EQ(stat((*directory + "/key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 16);
    const std::optional<hash_key> again = run_key_in(*directory);
    ASSERT_TRUE(again);
    EXPECT_EQ(made->k0, again->k0);
    EXPECT_EQ(made->k1, again->k1);
    // The OR is zero only if both halves are, so a key that was never filled in fails here.
    EXPECT_NE(made->k0 | made->k1, 0u);
}

// A key that anybody else may read or write, or that is no plain file of
// its own, is no key: a run then believes nothing that needs one.
TEST_F(UserStatePosixTest, RefusesAKeyThatIsNotTheUsersAlone) {
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        void (*make)(const std::string& key);
    } cases[] = {
        {"readable by the group", [](const std::string& key) { chmod(key.c_str(), 0640); }},
        {"a symbolic link", [](const std::string& key) {
             fs::rename(key, key + ".real");
             fs::create_symlink(key + ".real", key);
         }},
        {"a second link", [](const std::string& key) { fs::create_hard_link(key, key + ".other"); }},
        {"too short", [](const std::string& key) { fs::resize_file(key, 8); }},
        {"a directory", [](const std::string& key) {
             fs::remove(key);
             fs::create_directory(key);
         }},
    };
    for (const auto& each : cases) {
        const std::string directory = root_ + "/" + each.name;
        fs::create_directories(directory);
        // The key is first made and accepted in a directory of its own, so the later refusal can
        // come only from the one change.
        ASSERT_TRUE(run_key_in(directory));
        each.make(directory + "/key");
        step_failure why;
        EXPECT_FALSE(run_key_in(directory, &why)) << each.name;
        ASSERT_TRUE(why) << each.name;
        EXPECT_NE(why->text().bytes().find(directory + "/key"), std::string::npos) << why->text().bytes();
    }
}

TEST_F(UserStatePosixTest, RefusesAStateDirectoryOthersMayWrite) {
    std::filesystem::create_directories(state());
    // The mode is set separately because the umask usually strips write permission for others when
    // a directory is created.
    chmod(state().c_str(), 0777);
    setenv("XDG_STATE_HOME", (root_ + "/state").c_str(), 1);
    step_failure why;
    EXPECT_FALSE(user_state_directory(&why));
    unsetenv("XDG_STATE_HOME");
    ASSERT_TRUE(why);
    EXPECT_NE(why->text().bytes().find(state()), std::string::npos);
}

}  // namespace
