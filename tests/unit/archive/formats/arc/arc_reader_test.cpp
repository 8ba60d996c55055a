// The ARC reader on archives made in the test by Debian's arc (and, for the
// methods arc no longer writes, by the test writer): FILE_ID.DIZ found in
// every method, in either letter case, the first of two, with its date;
// nomarch and arc read the same bytes. Damaged members and their reasons.
#include "arc_reader.h"

#include <gtest/gtest.h>

#include "arc_test_support.h"
#include "arc_test_writers.h"

namespace {

using namespace arc;
using namespace arc_test;

byte_vector verse(std::size_t size) {
    std::string text;
    while (text.size() < size) text += "SUPER UTILITY 2.1 - the best lister for your BBS, now faster\r\n";
    text.resize(size);
    return bytes_of(text);
}

// Members around the description, so that it is neither first nor alone.
std::vector<member_file> with_neighbours(const std::string& name, const byte_vector& description) {
    return {{"AAA.COM", random_bytes(1500, 31)}, {name, description}, {"README.TXT", verse(4000)}};
}

description_lookup lookup_in(const byte_vector& archive) { return arc::read_arc_description(memory_source(archive)); }

struct arc_method_case {
    const char* what;
    const char* options;
    int method;
    byte_vector description;
};

class reader_on_arc_archives : public ::testing::TestWithParam<arc_method_case> {
protected:
    void SetUp() override {
        if (!tool_installed("arc")) GTEST_SKIP() << "arc is not installed";
    }
    scratch_dir dir;
};

// Each method arc writes, chosen by the description's bytes (or forced by
// "s"): our reader, nomarch and arc give back what was put in.
TEST_P(reader_on_arc_archives, finds_the_description) {
    const arc_method_case& c = GetParam();
    std::optional<byte_vector> archive = make_with_arc(dir, c.options, with_neighbours("FILE_ID.DIZ", c.description));
    ASSERT_TRUE(archive);
    const std::vector<walked_member> members = walk_members(*archive);
    const std::optional<walked_member> member = find_member(members, "FILE_ID.DIZ");
    ASSERT_TRUE(member);
    ASSERT_EQ(member->method, c.method) << "arc chose another method";

    EXPECT_TRUE(arc::is_arc_archive(memory_source(*archive), formats::archive_search::anywhere));
    description_lookup lookup = lookup_in(*archive);
    ASSERT_EQ(lookup.status, lookup_status::found) << lookup.reason;
    EXPECT_TRUE(same_bytes(lookup.text, c.description));

    const std::string path = (dir / "TEST.ARC").string();
    if (tool_installed("nomarch")) {
        std::optional<byte_vector> by_nomarch = printed_by_nomarch(path, "FILE_ID.DIZ");
        ASSERT_TRUE(by_nomarch);
        EXPECT_TRUE(same_bytes(*by_nomarch, lookup.text));
    }
    // arc 5.21 misreads about a third of the squeezed members it writes (it
    // guesses where a stream without its end code ends): not a reference there.
    if (c.method == 4) return;
    std::optional<byte_vector> by_arc = printed_by_arc(path, "FILE_ID.DIZ");
    ASSERT_TRUE(by_arc);
    EXPECT_TRUE(same_bytes(*by_arc, lookup.text));
}

INSTANTIATE_TEST_SUITE_P(
    methods, reader_on_arc_archives,
    ::testing::Values(arc_method_case{"stored", "", 2, verse(60)},
                      arc_method_case{"stored_by_request", "s", 2, verse(3000)},
                      arc_method_case{"packed", "", 3, runs_of_random_bytes(3000, 32)},
                      arc_method_case{"squeezed", "", 4, sixteen_letters(20000, 33)},
                      arc_method_case{"crunched", "", 8, verse(1200)},
                      arc_method_case{"squashed", "q", 9, verse(1200)},
                      arc_method_case{"crunched_large", "", 8, text_like(max_description_size, 34)}),
    [](const auto& info) { return std::string(info.param.what); });

class reader_names : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tool_installed("arc")) GTEST_SKIP() << "arc is not installed";
    }
    scratch_dir dir;
};

TEST_F(reader_names, any_letter_case) {
    int made = 0;
    for (const char* name : {"file_id.diz", "File_Id.Diz", "FILE_ID.diz"}) {
        std::optional<byte_vector> archive =
            make_with_arc(dir, "", with_neighbours(name, verse(300)), "CASE" + std::to_string(++made) + ".ARC");
        ASSERT_TRUE(archive);
        ASSERT_TRUE(find_member(walk_members(*archive), name)) << "arc changed the name " << name;
        description_lookup lookup = lookup_in(*archive);
        EXPECT_EQ(lookup.status, lookup_status::found) << name;
        EXPECT_TRUE(same_bytes(lookup.text, verse(300))) << name;
    }
}

// arc keeps its members in byte order: FILE_ID.DIZ, OTHER.DOC, file_id.diz. The first is read.
TEST_F(reader_names, the_first_of_two) {
    const byte_vector upper = bytes_of("UPPER CASE ONE\r\n"), lower = bytes_of("lower case one\r\n");
    std::optional<byte_vector> archive =
        make_with_arc(dir, "", {{"file_id.diz", lower}, {"FILE_ID.DIZ", upper}, {"OTHER.DOC", verse(500)}});
    ASSERT_TRUE(archive);
    const std::vector<walked_member> members = walk_members(*archive);
    ASSERT_EQ(members.size(), 3u);
    ASSERT_EQ(members[0].name, "FILE_ID.DIZ");
    ASSERT_EQ(members[2].name, "file_id.diz");
    EXPECT_EQ(text_of(lookup_in(*archive).text), text_of(upper));
    // Written the other way round by the test writer, the lower-case one is first.
    const byte_vector reversed =
        joined({member_bytes(2, "file_id.diz", lower, lower), member_bytes(2, "FILE_ID.DIZ", upper, upper), end_marker});
    EXPECT_EQ(text_of(lookup_in(reversed).text), text_of(lower));
}

TEST_F(reader_names, other_names_are_not_the_description) {
    std::optional<byte_vector> archive = make_with_arc(
        dir, "", {{"FILE_ID.DI", verse(50)}, {"FILE_ID.DIZZ", verse(60)}, {"XFILE_ID.DIZ", verse(70)}, {"FILE_ID", verse(80)},
                  {"FILE-ID.DIZ", verse(90)}, {"DESC.SDI", verse(100)}});
    ASSERT_TRUE(archive);
    ASSERT_EQ(walk_members(*archive).size(), 6u);
    EXPECT_TRUE(arc::is_arc_archive(memory_source(*archive), formats::archive_search::anywhere));
    EXPECT_EQ(lookup_in(*archive).status, lookup_status::absent);
}

// Methods 1, 5, 6 and 7, which arc 5.21 reads but no longer writes: the
// test writer makes them, arc checks them, our reader reads them.
TEST(reader_on_older_methods, finds_the_description) {
    const byte_vector description = verse(5000);
    struct older {
        int method;
        byte_vector data;
    };
    const older methods[] = {{1, description},
                             {5, old_crunch(description, old_hash::mid_square)},
                             {6, old_crunch(rle90_pack(description), old_hash::mid_square)},
                             {7, old_crunch(rle90_pack(description), old_hash::product)}};
    for (const older& m : methods) {
        const byte_vector archive = joined({member_bytes(2, "AAA.TXT", verse(10), verse(10)),
                                            member_bytes(m.method, "FILE_ID.DIZ", m.data, description), end_marker});
        description_lookup lookup = lookup_in(archive);
        EXPECT_EQ(lookup.status, lookup_status::found) << "method " << m.method << ": " << lookup.reason;
        EXPECT_TRUE(same_bytes(lookup.text, description)) << "method " << m.method;
        if (!tool_installed("arc")) continue;
        scratch_dir dir;
        write_bytes(dir / "OLDER.ARC", archive);
        std::optional<byte_vector> by_arc = printed_by_arc((dir / "OLDER.ARC").string(), "FILE_ID.DIZ");
        ASSERT_TRUE(by_arc) << "method " << m.method;
        EXPECT_TRUE(same_bytes(*by_arc, description)) << "method " << m.method;
    }
}

// --- Members that are there but cannot be read.

class unreadable_members : public ::testing::Test {
protected:
    const byte_vector description = verse(2000);
    byte_vector archive_with(const byte_vector& member) {
        return joined({member_bytes(2, "FIRST.TXT", verse(20), verse(20)), member, member_bytes(2, "LAST.TXT", verse(30), verse(30)),
                       end_marker});
    }
    // The reason the description member is unreadable, or what happened instead.
    std::string reason_for(const byte_vector& archive) {
        description_lookup lookup = lookup_in(archive);
        return lookup.status == lookup_status::unreadable ? lookup.reason : "<not unreadable>";
    }
};

TEST_F(unreadable_members, a_wrong_crc) {
    const byte_vector stored = member_bytes(2, "FILE_ID.DIZ", description, description);
    byte_vector archive = archive_with(stored);
    const std::optional<walked_member> found = find_member(walk_members(archive), "FILE_ID.DIZ");
    ASSERT_TRUE(found);
    archive[found->data_offset + 100] ^= 0x20;
    EXPECT_EQ(reason_for(archive), "endommag\x82 (CRC)");
    if (!tool_installed("nomarch")) return;
    // nomarch finds the CRC wrong too.
    scratch_dir dir;
    write_bytes(dir / "BAD.ARC", archive);
    EXPECT_FALSE(printed_by_nomarch((dir / "BAD.ARC").string(), "FILE_ID.DIZ"));
}

TEST_F(unreadable_members, methods_not_read_here) {
    for (int method : {10, 11, 12, 19, 40, 127}) {
        EXPECT_EQ(reason_for(archive_with(member_bytes(method, "FILE_ID.DIZ", description, description))),
                  "m\x82thode " + std::to_string(method) + " non prise en charge");
    }
    // Said before any size: a method not read here tells more than "too large".
    byte_vector huge = member_bytes(10, "FILE_ID.DIZ", description, description);
    set_field(huge, 25, 0x7FFFFFFF);
    EXPECT_EQ(reason_for(archive_with(huge)), "m\x82thode 10 non prise en charge");
}

TEST_F(unreadable_members, a_size_that_is_not_the_decoded_one) {
    byte_vector member = member_bytes(3, "FILE_ID.DIZ", rle90_pack(description), description);
    set_field(member, 25, static_cast<std::uint32_t>(description.size() + 1));
    EXPECT_EQ(reason_for(archive_with(member)), "endommag\x82");
}

TEST_F(unreadable_members, a_stream_no_writer_makes) {
    byte_vector open_marker = rle90_pack(description);
    open_marker.push_back(0x90);
    EXPECT_EQ(reason_for(archive_with(member_bytes(3, "FILE_ID.DIZ", open_marker, description))), "endommag\x82");
    EXPECT_EQ(reason_for(archive_with(member_bytes(8, "FILE_ID.DIZ", {13, 1, 2, 3}, description))), "endommag\x82");
}

TEST_F(unreadable_members, data_cut_by_the_end_of_the_file) {
    byte_vector archive = joined({member_bytes(2, "FIRST.TXT", verse(20), verse(20)),
                                  member_bytes(2, "FILE_ID.DIZ", description, description)});
    archive.resize(archive.size() - 10);
    EXPECT_EQ(reason_for(archive), "endommag\x82");
}

// The member before the description's, in a method not read here, is passed over.
TEST_F(unreadable_members, other_members_in_any_method_are_passed_over) {
    const byte_vector archive = joined({member_bytes(11, "DISTILL.EXE", random_bytes(700, 3), random_bytes(900, 3)),
                                        member_bytes(2, "FILE_ID.DIZ", description, description), end_marker});
    description_lookup lookup = lookup_in(archive);
    EXPECT_EQ(lookup.status, lookup_status::found);
}

}  // namespace
