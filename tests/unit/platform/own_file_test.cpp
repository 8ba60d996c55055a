// The run's own files on both platforms: made only where nothing stands,
// read back through their handle, found again only as a regular file of one
// link that is the user's (own_file.h, invariants 1 to 3).
#include "own_file.h"

#include <cerrno>
#include <filesystem>

#include "temp_dir.h"

namespace {

class OwnFileTest : public temp_dir_test {};

TEST_F(OwnFileTest, IsMadeOnlyWhereNothingStands) {
    write_file("TAKEN", "someone's");
    own_file file;
    EXPECT_EQ(file.create("TAKEN").code, EEXIST);
    EXPECT_EQ(read_file("TAKEN"), "someone's");
    std::filesystem::create_directory("DIR");
    const file_error on_directory = file.create("DIR");
    EXPECT_TRUE(on_directory);
    EXPECT_NE(on_directory.code, EEXIST);  // said as opening a directory as a file says it
    EXPECT_EQ(name_taken_error("DIR").code, on_directory.code);
    EXPECT_EQ(name_taken_error("TAKEN").code, EEXIST);
    EXPECT_FALSE(name_taken_error("FREE"));
    EXPECT_FALSE(file.is_open());
}

TEST_F(OwnFileTest, IsWrittenDatedAndReadThroughItsHandle) {
    own_file file;
    ASSERT_FALSE(file.create("OWN"));
    ASSERT_FALSE(file.write_all("first text", 10));
    ASSERT_FALSE(file.write_all("second", 6));  // the whole content, the rest cut off
    ASSERT_FALSE(file.set_modification_time(768227696));
    std::string data;
    bool whole = false;
    ASSERT_FALSE(file.read_all(data, 6, whole));
    EXPECT_EQ(data, "second");
    EXPECT_TRUE(whole);
    ASSERT_FALSE(file.read_all(data, 3, whole));
    EXPECT_EQ(data, "seco");
    EXPECT_FALSE(whole);
    EXPECT_EQ(file.modification_time().value(), 768227696);
    EXPECT_TRUE(file.named_by("OWN"));
    EXPECT_FALSE(file.named_by("OTHER"));
    file.yield_to_other_programs();
    EXPECT_TRUE(file.named_by("OWN"));  // by its device and inode
}

TEST_F(OwnFileTest, IsFoundAgainOnlyAsARegularFileOfTheUsers) {
    write_file("FOUND", "a hook's version");
    own_file file;
    own_file_refusal refusal = own_file_refusal::none;
    ASSERT_FALSE(file.open_checked("FOUND", refusal));
    EXPECT_EQ(refusal, own_file_refusal::none);
    std::string data;
    bool whole = false;
    ASSERT_FALSE(file.read_all(data, 100, whole));
    EXPECT_EQ(data, "a hook's version");
    EXPECT_TRUE(file.open_checked("MISSING", refusal));
    EXPECT_EQ(refusal, own_file_refusal::missing);
    std::filesystem::create_directory("DIR");
    EXPECT_TRUE(file.open_checked("DIR", refusal));
    EXPECT_EQ(refusal, own_file_refusal::not_regular);
    EXPECT_FALSE(file.is_open());
}

TEST_F(OwnFileTest, TellsEntriesApartWithoutFollowingThem) {
    write_file("PLAIN", "12345");
    std::filesystem::create_directory("DIR");
    const entry_facts plain = entry_facts_of("PLAIN").value();
    EXPECT_EQ(plain.kind, entry_kind::regular);
    EXPECT_EQ(plain.size, 5u);
    EXPECT_EQ(plain.links, 1u);
    EXPECT_TRUE(plain.users_own);
    EXPECT_EQ(entry_facts_of("DIR").value().kind, entry_kind::directory);
    EXPECT_FALSE(entry_facts_of("NONE").has_value());
}

}  // namespace
