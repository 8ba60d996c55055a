// An entry read each way there is, on both platforms: by path, by directory
// and name, and on the open handle of an area_file and of an own_file; every
// way tells the same facts of the same entry (area_entry.h, E1 and E2).
#include "area_entry.h"

#include <filesystem>

#include "own_file.h"
#include "temp_dir.h"

namespace {

class AreaEntryTest : public temp_dir_test {};

void expect_same(const entry_facts& found, const entry_facts& wanted) {
    EXPECT_EQ(found.kind, wanted.kind);
    EXPECT_EQ(found.regular, wanted.regular);
    EXPECT_EQ(found.links, wanted.links);
    EXPECT_EQ(found.users_own, wanted.users_own);
    EXPECT_EQ(found.private_mode, wanted.private_mode);
    EXPECT_EQ(found.key, wanted.key);
    EXPECT_EQ(found.size, wanted.size);
    EXPECT_EQ(found.changed_seconds, wanted.changed_seconds);
    EXPECT_EQ(found.changed_nanoseconds, wanted.changed_nanoseconds);
}

TEST_F(AreaEntryTest, EveryWayOfReadingAnEntryTellsTheSameFacts) {
    own_file made;
    ASSERT_FALSE(made.create("OWN"));
    ASSERT_FALSE(made.write_all("twelve bytes", 12));
    made.close();
    write_file("PLAIN", "12345");
    std::filesystem::create_directory("DIR");
    area_directory directory;
    ASSERT_FALSE(directory.open(root_));
    struct row {
        const char* name;
        entry_kind kind;
        std::uint64_t size;
    };
    for (const row& each : {row{"OWN", entry_kind::regular, 12}, row{"PLAIN", entry_kind::regular, 5},
                            row{"DIR", entry_kind::directory, 0}}) {
        SCOPED_TRACE(each.name);
        entry_facts by_name;
        ASSERT_FALSE(directory.look(each.name, by_name));
        EXPECT_EQ(by_name.kind, each.kind);
        EXPECT_EQ(by_name.regular, each.kind == entry_kind::regular);
        EXPECT_EQ(by_name.size, each.size);
        EXPECT_TRUE(by_name.users_own);
        expect_same(entry_facts_of(each.name).value(), by_name);
        if (!by_name.regular) continue;
        EXPECT_EQ(by_name.links, 1u);
        area_file opened;
        ASSERT_FALSE(opened.open(directory, each.name, false));
        expect_same(opened.facts(), by_name);
        own_file found;
        own_file_refusal refusal = own_file_refusal::none;
        ASSERT_FALSE(found.open_checked(each.name, refusal));
        expect_same(found.facts().value(), by_name);
        EXPECT_EQ(key_of_open(found.native_handle()), by_name.key);
    }
    // Made for the user alone: where there are modes, 0600 and no other.
    EXPECT_TRUE(entry_facts_of("OWN").value().private_mode);
}

}  // namespace
