// The run's own files on POSIX: no link followed, no FIFO waited on, the user's alone.
#include "own_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "file_facts.h"
#include "temp_dir.h"

namespace {

// Meets own_file with what POSIX lets stand under a name: symbolic links, a FIFO and a second hard
// link; then checks the mode of a fresh file and what named_by says after a rename. An error
// converts to true, so EXPECT_TRUE on a call expects a refusal. The refusal argument tells which
// rule decided.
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
    // Nothing opens the FIFO for writing, so an open that waited for a writer would hang the test
    // here.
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
    // The handle stays with the inode, now called MOVED, while OWN becomes a new file; a
    // comparison of names would get both answers wrong.
    ASSERT_EQ(std::rename("OWN", "MOVED"), 0);
    write_file("OWN", "a replacement");
    EXPECT_FALSE(file.named_by("OWN"));
    EXPECT_TRUE(file.named_by("MOVED"));
}

}  // namespace
