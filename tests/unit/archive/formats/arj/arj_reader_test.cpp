// The ARJ reader against archives that Debian's arj makes in the test:
// each method (-m0 to -m4), names in any case and in directories, several
// members, self-extractors, encrypted and multi-volume members; every member
// decodes to what arj extracts. Hostile archives are real ones with a field
// changed (and the header CRC made good again where the test says so).
#include "arj_reader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "arj_members.h"
#include "crc.h"
#include "format_test_support.h"

namespace {

using namespace format_test;

// 2001-02-03 04:05:06 UTC, as the members' files are dated.
constexpr const char* file_time = "@981173106";

// Copies each member as the walk reports it and always asks to go on. The order is that of the
// archive, which the tests rely on when they take member 0 or 1 by index.
std::vector<arj::member> members_of(const byte_vector& archive) {
    std::vector<arj::member> members;
    arj::walk_members(memory_source(archive), [&members](const arj::member& m) {
        members.push_back(m);
        return walk_step::go_on;
    });
    return members;
}

// Compares names exactly, case included. The result points into `members`, so it is good only
// while that vector lives and is not changed; null means no such name.
const arj::member* member_named(const std::vector<arj::member>& members, const std::string& name) {
    for (const arj::member& m : members) {
        if (m.fields.name == name) return &m;
    }
    return nullptr;
}

// Where a field of the basic header at `header_offset` is in the archive.
std::size_t field_at(std::uint64_t header_offset, std::size_t field) {
    // The basic header starts right after the prefix, so field 0 is its first byte. That byte
    // holds the size of the header's fixed part, and the file name begins right behind this part;
    // tests that change a name find it that way.
    return static_cast<std::size_t>(header_offset) + arj::format::header_prefix::size + field;
}

void put32(byte_vector& bytes, std::size_t at, std::uint32_t value) {
    // Lowest byte first: 0x12345678 is written as 78 56 34 12.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Makes the header CRC of the basic header at `header_offset` good again after a change.
void reseal(byte_vector& bytes, std::uint64_t header_offset) {
    // The prefix ends with the basic header's size, low byte first, in the two bytes before the
    // header, and the CRC follows the header directly. Changes must therefore keep the header's
    // length, or the size read here would no longer lead to the CRC.
    const std::size_t basic = field_at(header_offset, 0);
    const std::size_t size = bytes[basic - 2] | (bytes[basic - 1] << 8);
    put32(bytes, basic + size, codec::crc32_of(bytes.data() + basic, size));
}

description_lookup read(const byte_vector& archive) { return arj::read_arj_description(memory_source(archive)); }

class arj_test : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test's body from running, so no test has to look for arj
        // itself.
        if (!tool_available("arj")) GTEST_SKIP() << "arj is not installed";
    }
    // Writes `bytes` as `name` (a path under the scratch directory), dated file_time.
    void put(const std::string& name, const byte_vector& bytes) {
        write_bytes(dir / name, bytes);
        // The name stands between single quotes in the command, so it must not hold one. A failed
        // assertion leaves put only, and the calling test goes on.
        ASSERT_EQ(dir.run("touch -d " + std::string(file_time) + " '" + name + "'"), 0);
    }
    // The archive `arj a` makes of `names` with `options`.
    byte_vector pack(const std::string& options, const std::vector<std::string>& names,
                     const std::string& archive = "test.arj") {
        // `arj a` adds to an archive that is already there, so members from an earlier call would
        // stay in the new one.
        std::filesystem::remove(dir / archive);
        std::string command = "arj a -y " + options + " " + archive;
        for (const std::string& name : names) command += " '" + name + "'";
        // ASSERT macros need a function that returns nothing, so a failed command is recorded here
        // and the function goes on to read the archive.
        EXPECT_EQ(dir.run(command), 0) << command;
        return read_bytes(dir / archive);
    }
    // A description that packs well enough for arj to keep the method asked for.
    static byte_vector packable_description() {
        byte_vector bytes = sample_description();
        const byte_vector more = text_like(3000, 21);
        bytes.insert(bytes.end(), more.begin(), more.end());
        return bytes;
    }
    // GoogleTest builds a new fixture for each test, so no test sees another's files.
    scratch_dir dir;
};

TEST_F(arj_test, reads_the_description_in_each_method) {
    const byte_vector description = packable_description();
    put("FILE_ID.DIZ", description);
    for (int method = 0; method <= 4; ++method) {
        SCOPED_TRACE("method " + std::to_string(method));
        const byte_vector archive = pack("-m" + std::to_string(method), {"FILE_ID.DIZ"});
        const std::vector<arj::member> members = members_of(archive);
        const arj::member* member = member_named(members, "FILE_ID.DIZ");
        ASSERT_NE(member, nullptr);
        // arj may store a file that does not pack well; if it did, the loop would check the stored
        // method again and miss the decoder it is meant for.
        ASSERT_EQ(member->fields.method, method);
        EXPECT_TRUE(arj::is_arj_archive(memory_source(archive), formats::archive_search::anywhere));
        const description_lookup got = read(archive);
        EXPECT_TRUE(finds(got, description));
    }
}

TEST_F(arj_test, decodes_every_member_as_arj_extracts_it) {
    // Random bytes hardly pack by themselves, so the second half can shrink only through matches
    // that reach back 20000 bytes. The copy is needed because a vector must not be given a range
    // of its own elements to insert.
    byte_vector far_repeats = random_bytes(20000, 31);
    const byte_vector copy = far_repeats;
    far_repeats.insert(far_repeats.end(), copy.begin(), copy.end());
    const std::vector<std::pair<std::string, byte_vector>> files = {
        {"text.txt", text_like(300000, 32)},    {"random.bin", random_bytes(50000, 33)},
        {"zeros.bin", byte_vector(100000, 0)},  {"far.bin", far_repeats},
        {"empty.txt", {}},                      {"one.txt", bytes_of("x")},
        {"docs/notes.txt", text_like(9000, 34)}, {"FILE_ID.DIZ", sample_description()},
    };
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
        put(name, bytes);
        names.push_back(name);
    }
    for (int method = 0; method <= 4; ++method) {
        SCOPED_TRACE("method " + std::to_string(method));
        const byte_vector archive = pack("-m" + std::to_string(method), names);
        const std::string out = "out" + std::to_string(method);
        ASSERT_EQ(dir.run("arj x -y test.arj " + out + "/"), 0);
        const std::vector<arj::member> members = members_of(archive);
        // Counts the members first: the loop below goes over what the walk found and would pass
        // over a missing one.
        ASSERT_EQ(members.size(), files.size());
        int in_method = 0;
        for (const arj::member& member : members) {
            SCOPED_TRACE(member.fields.name);
            const description_lookup got = arj::read_member(memory_source(archive), member);
            EXPECT_TRUE(finds(got, read_bytes(dir / out / member.fields.name)));
            // Adds 1 for each member that kept the method asked for.
            in_method += member.fields.method == method;
        }
        // With -m0 all 8 files must be stored. In the other methods arj may store those that do
        // not shrink, such as the empty one, the single byte and the random one, so at least 3
        // must have kept the method.
        EXPECT_GE(in_method, method == 0 ? 8 : 3);
    }
}

TEST_F(arj_test, finds_the_first_root_description_in_any_case) {
    // Names are packed in the order given, and `found` says whose bytes must come back. Only names
    // in the archive's root count, a near miss such as XFILE_ID.DIZ does not, and of two that
    // differ in case the first one wins. That last row needs a file system that tells case apart.
    const struct {
        std::vector<std::string> names;
        const char* found;  // the name whose bytes are read, or none
    } cases[] = {
        {{"file_id.diz"}, "file_id.diz"},
        {{"File_Id.Diz"}, "File_Id.Diz"},
        {{"sub/FILE_ID.DIZ"}, nullptr},
        {{"sub/FILE_ID.DIZ", "FILE_ID.DIZ"}, "FILE_ID.DIZ"},
        {{"XFILE_ID.DIZ", "FILE_ID.DIZX", "FILE_ID.DI"}, nullptr},
        {{"readme.txt", "FILE_ID.DIZ", "file_id.diz"}, "FILE_ID.DIZ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.front() + (c.names.size() > 1 ? ", ..." : ""));
        // Each file's text holds its own name, so the result shows which member was read.
        for (const std::string& name : c.names) put(name, bytes_of("the bytes of " + name + "\r\n"));
        const description_lookup got = read(pack("-m1", c.names));
        if (c.found) {
            EXPECT_TRUE(finds(got, bytes_of(std::string("the bytes of ") + c.found + "\r\n")));
        } else {
            EXPECT_EQ(got.status, lookup_status::absent);
        }
        // Leaves no description of this case behind in the scratch directory for the next one.
        for (const std::string& name : c.names) std::filesystem::remove(dir / name);
    }
}

TEST_F(arj_test, skips_extended_headers) {
    const byte_vector description = packable_description();
    put("FILE_ID.DIZ", description);
    const byte_vector archive = pack("-2o -m1", {"FILE_ID.DIZ"});  // the owner, in an extended header
    const arj::member member = members_of(archive).at(0);
    const std::size_t basic = field_at(member.fields.offset, 0);
    const std::size_t basic_end = basic + (archive[basic - 2] | (archive[basic - 1] << 8)) + arj::format::crc_size;
    // With no extended header, the CRC is followed by a 2-byte size of zero and then the data.
    // Data that starts later than that proves arj wrote an extended header, so the reader had
    // something to skip.
    ASSERT_GT(member.fields.data_offset, basic_end + 2);
    EXPECT_TRUE(finds(read(archive), description));
}

TEST_F(arj_test, takes_files_only) {
    const byte_vector description = packable_description();
    put("FILE_ID.DIZ", description);
    const byte_vector archive = pack("-m1", {"FILE_ID.DIZ"});
    const arj::member member = members_of(archive).at(0);
    const struct {
        std::uint8_t type;
        bool found;
    } types[] = {{arj::format::type_binary, true}, {arj::format::type_text, true}, {3, false} /* directory */, {4, false} /* volume label */};
    for (const auto& t : types) {
        byte_vector retyped = archive;
        retyped[field_at(member.fields.offset, arj::format::basic_header::file_type)] = t.type;
        // Without a new CRC the header would fail its check first, and the answer would say
        // nothing about the file type.
        reseal(retyped, member.fields.offset);
        const description_lookup got = read(retyped);
        if (t.found) {
            EXPECT_TRUE(finds(got, description)) << int{t.type};
        } else {
            EXPECT_EQ(got.status, lookup_status::absent) << int{t.type};
        }
    }
}

TEST_F(arj_test, reads_self_extractors) {
    const byte_vector description = packable_description();
    put("FILE_ID.DIZ", description);
    put("other.txt", text_like(5000, 41));
    // The two options make different self-extractors, and the reader must find the archive behind
    // the program in both.
    for (const char* option : {"-je", "-je1"}) {
        SCOPED_TRACE(option);
        const byte_vector archive = pack(std::string(option) + " -m1", {"other.txt", "FILE_ID.DIZ"}, "test.exe");
        ASSERT_GT(archive.size(), 4u);
        ASSERT_EQ(archive[0], 0x7F);  // arj for Linux makes ELF self-extractors
        EXPECT_TRUE(arj::is_arj_archive(memory_source(archive), formats::archive_search::anywhere));
        EXPECT_TRUE(finds(read(archive), description));
    }
}

TEST_F(arj_test, detection_looks_at_offset_0_and_past_a_program_stub_only) {
    put("FILE_ID.DIZ", sample_description());
    const byte_vector archive = pack("-m1", {"FILE_ID.DIZ"});
    // Puts a prefix and zeros before the archive, which then starts at the prefix's length plus
    // the padding.
    auto after = [&archive](const std::string& prefix, std::size_t padding) {
        byte_vector bytes(prefix.begin(), prefix.end());
        bytes.resize(bytes.size() + padding, 0);
        bytes.insert(bytes.end(), archive.begin(), archive.end());
        return bytes;
    };
    byte_vector bad_crc = archive;
    // The first byte of the main header tells where the name begins, so this flips a bit in the
    // name's second character. The CRC is left as it was and so no longer fits.
    bad_crc[field_at(0, archive[field_at(0, 0)]) + 1] ^= 1;  // the archive's own name, in the main header
    byte_vector not_main = archive;
    not_main[field_at(0, arj::format::basic_header::file_type)] = arj::format::type_binary;
    // With the CRC good again, the file type is the only thing left that can keep this from being
    // a main header.
    reseal(not_main, 0);
    // "MZ" is 2 bytes long, so padding of sfx_search_limit - 3 puts the archive at
    // sfx_search_limit - 1, which must still be found, and padding of the full limit puts it at
    // sfx_search_limit + 2, which must not. Behind a "PK" prefix the archive is not searched for
    // at all, however near it lies.
    const struct {
        const char* what;
        byte_vector bytes;
        bool is_arj;
    } cases[] = {
        {"an archive", archive, true},
        {"after an MS-DOS stub", after("MZ", 30000), true},
        {"at the end of the search", after("MZ", arj::sfx_search_limit - 3), true},
        {"past the search", after("MZ", arj::sfx_search_limit), false},
        {"inside another archive", after("PK\x03\x04", 100), false},
        {"a main header whose CRC fails", bad_crc, false},
        {"a member header first", not_main, false},
        {"nothing", {}, false},
        {"a header id alone", bytes_of("\x60\xEA"), false},
        {"text", text_like(4000, 42), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(arj::is_arj_archive(memory_source(c.bytes), formats::archive_search::anywhere), c.is_arj) << c.what;
        if (!c.is_arj) {
            // Bytes that are no ARJ archive give absent, not archive_damaged, which is kept for
            // archives that were recognised and then broke off.
            EXPECT_EQ(read(c.bytes).status, lookup_status::absent) << c.what;
        }
    }
    EXPECT_TRUE(finds(read(after("MZ", 30000)), sample_description()));
}

TEST_F(arj_test, refuses_encrypted_members) {
    put("FILE_ID.DIZ", packable_description());
    for (const char* method : {"-m0", "-m1"}) {
        // The reasons are written in a DOS code page, where byte 0x82 is an accented e.
        EXPECT_TRUE(refuses(read(pack(std::string(method) + " -gsecret", {"FILE_ID.DIZ"})), "chiffr\x82")) << method;
    }
}

TEST_F(arj_test, refuses_a_member_split_across_volumes) {
    // Stored, 150000 bytes cannot fit into one or two volumes of 60k, so both volumes read below
    // hold only a part of the member: the first its beginning, the second a piece from its middle.
    put("FILE_ID.DIZ", random_bytes(150000, 51));
    // The returned bytes are not used, as the loop reads each volume from the directory.
    pack("-m0 -v60k", {"FILE_ID.DIZ"});
    for (const char* volume : {"test.arj", "test.a01"}) {
        EXPECT_TRUE(refuses(read(read_bytes(dir / volume)), "r\x82parti sur plusieurs volumes")) << volume;
    }
}

TEST_F(arj_test, survives_truncation_anywhere) {
    put("before.txt", text_like(20000, 61));
    const byte_vector description = packable_description();
    put("FILE_ID.DIZ", description);
    for (int method = 0; method <= 4; ++method) {
        SCOPED_TRACE("method " + std::to_string(method));
        const byte_vector archive = pack("-m" + std::to_string(method), {"before.txt", "FILE_ID.DIZ"});
        for (int twentieth = 1; twentieth < 20; ++twentieth) {
            // The description is the last member, so each cut, even at 19/20, must take away part
            // of its data. This holds while its packed form is larger than a twentieth of the
            // archive; a much longer before.txt would break it.
            const byte_vector cut(archive.begin(), archive.begin() + archive.size() * twentieth / 20);
            const description_lookup got = read(cut);
            // Only success is ruled out, since the way it fails depends on whether the cut falls
            // in a header, in before.txt or in the description.
            EXPECT_NE(got.status, lookup_status::found) << twentieth << "/20";
        }
        // Without the closing header only, the description is still whole.
        const byte_vector unclosed(archive.begin(), archive.end() - 4);
        EXPECT_TRUE(finds(read(unclosed), description));
    }
}

TEST_F(arj_test, reports_where_the_headers_break) {
    put("a.txt", text_like(3000, 71));
    put("b.txt", text_like(3000, 72));
    const byte_vector archive = pack("-m1", {"a.txt", "b.txt"});
    EXPECT_EQ(read(archive).status, lookup_status::absent);
    // Without the closing header the archive ends after its last member; cut inside a header, it breaks off.
    const byte_vector unclosed(archive.begin(), archive.end() - 4);
    EXPECT_EQ(read(unclosed).status, lookup_status::absent);
    // Cutting 20 bytes after the start of the second header leaves its prefix and only a part of
    // its fields, so the walk gets past a.txt and breaks off there.
    const std::size_t second = static_cast<std::size_t>(members_of(archive)[1].fields.offset);
    description_lookup got = read(byte_vector(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(second + 20)));
    EXPECT_EQ(got.status, lookup_status::archive_damaged);
    // The literal is split because a hex escape takes in all the hex digits that follow, and 'e'
    // is one.
    EXPECT_EQ(got.reason, "tronqu\x82" "e");
    byte_vector bad_crc = archive;
    // The CRC is not renewed here: the mismatch is what the test wants.
    bad_crc[field_at(members_of(archive)[1].fields.offset, arj::format::basic_header::timestamp)] ^= 1;
    got = read(bad_crc);
    EXPECT_EQ(got.status, lookup_status::archive_damaged);
    EXPECT_EQ(got.reason, "CRC d'en-t\x88te faux");
    byte_vector lost = archive;
    lost[static_cast<std::size_t>(members_of(archive)[1].fields.offset)] = 0;  // its id
    got = read(lost);
    EXPECT_EQ(got.status, lookup_status::archive_damaged);
    EXPECT_EQ(got.reason, "en-t\x88te invalide");
}

TEST_F(arj_test, checks_the_header_and_data_crcs_and_the_method) {
    put("a.txt", text_like(3000, 81));
    const byte_vector description = packable_description();
    put("FILE_ID.DIZ", description);
    for (int method : {0, 1, 4}) {
        SCOPED_TRACE("method " + std::to_string(method));
        const byte_vector archive = pack("-m" + std::to_string(method), {"a.txt", "FILE_ID.DIZ"});
        // Copies the member out of a temporary vector before that vector is destroyed at the end
        // of the statement; keeping the pointer would leave it dangling.
        const arj::member diz = *member_named(members_of(archive), "FILE_ID.DIZ");
        const std::uint64_t header = diz.fields.offset;

        byte_vector bad_header = archive;
        bad_header[field_at(header, arj::format::basic_header::timestamp)] ^= 1;
        // The damaged header is the description's own, so the answer is about that member. The
        // same change in another member's header gives archive_damaged, as the test above shows.
        EXPECT_TRUE(refuses(read(bad_header), "endommag\x82 (CRC)"));

        byte_vector bad_crc = archive;
        put32(bad_crc, field_at(header, arj::format::basic_header::file_crc), diz.fields.file_crc ^ 1);
        // The header has to pass its own check, so that the wrong file CRC is met only after the
        // data has been decoded.
        reseal(bad_crc, header);
        EXPECT_TRUE(refuses(read(bad_crc), "endommag\x82 (CRC)"));

        byte_vector bad_data = archive;
        // Flips one bit in the middle of the packed data. Stored data can fail only by its CRC,
        // while a decoder may also meet a code it cannot follow, so both reasons are accepted.
        bad_data[static_cast<std::size_t>(diz.fields.data_offset + diz.fields.compressed_size / 2)] ^= 0x10;
        const description_lookup got = read(bad_data);
        EXPECT_EQ(got.status, lookup_status::unreadable);
        EXPECT_TRUE(got.reason == "endommag\x82 (CRC)" || got.reason == "endommag\x82") << got.reason;

        byte_vector unknown = archive;
        unknown[field_at(header, arj::format::basic_header::method)] = 7;
        reseal(unknown, header);
        EXPECT_TRUE(refuses(read(unknown), "m\x82thode 7 non prise en charge"));

        byte_vector short_data = archive;
        // Takes away the last packed byte together with all that follows it, so the header
        // promises one byte more than the archive holds.
        short_data.resize(static_cast<std::size_t>(diz.fields.data_offset + diz.fields.compressed_size - 1));
        EXPECT_TRUE(refuses(read(short_data), "endommag\x82"));
    }
}

TEST_F(arj_test, refuses_names_with_a_path_a_drive_or_a_separator) {
    // `made` is the name arj packs and `stored` the one written over it afterwards, which lets the
    // test use names that could not be packed that way. `stored` must not be longer than `made`,
    // as the header cannot grow.
    const struct {
        const char* made;
        const char* stored;
        bool found;
    } cases[] = {
        {"AFILE_ID.DIZ", "/FILE_ID.DIZ", false},
        {"AFILE_ID.DIZ", "\\FILE_ID.DIZ", false},
        {"ABFILE_ID.DIZ", "C:FILE_ID.DIZ", false},
        {"ABFILE_ID.DIZ", "a\\FILE_ID.DIZ", false},
        {"ABFILE_ID.DIZ", "./FILE_ID.DIZ", false},
        {"AFILE_ID.DIZ", "FILE_ID.DIZ", true},  // the same change, to a root name
    };
    const byte_vector description = sample_description();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        put(c.made, description);
        byte_vector archive = pack("-m1", {c.made});
        const arj::member member = members_of(archive).at(0);
        // The first byte of the basic header is the distance from its start to the name.
        const std::size_t name_at = field_at(member.fields.offset, archive[field_at(member.fields.offset, 0)]);
        std::string stored(c.stored);
        // Zeros fill the rest of the old name, so the header keeps its length: "FILE_ID.DIZ" over
        // "AFILE_ID.DIZ" leaves one.
        stored.resize(std::string(c.made).size(), '\0');
        std::copy(stored.begin(), stored.end(), archive.begin() + name_at);
        reseal(archive, member.fields.offset);
        // Makes sure that the change reached the name and that the header still reads well;
        // otherwise an absent result could come from a broken header. The last row shows that the
        // change by itself does not hide a description.
        ASSERT_EQ(members_of(archive).at(0).fields.name, std::string(c.stored));
        const description_lookup got = read(archive);
        if (c.found) {
            EXPECT_TRUE(finds(got, description));
        } else {
            EXPECT_EQ(got.status, lookup_status::absent);
        }
        std::filesystem::remove(dir / c.made);
    }
}

TEST_F(arj_test, bounds_a_stored_member_that_lies_about_its_size) {
    const byte_vector description = random_bytes(100, 91);
    put("FILE_ID.DIZ", description);
    const byte_vector archive = pack("-m0", {"FILE_ID.DIZ"});
    const arj::member diz = members_of(archive).at(0);
    const std::uint64_t huge = 256u << 20;
    // Claims 100 bytes unpacked, holds 256 MiB.
    byte_vector holds_more = archive;
    put32(holds_more, field_at(diz.fields.offset, arj::format::basic_header::compressed_size), static_cast<std::uint32_t>(huge));
    reseal(holds_more, diz.fields.offset);
    // The source is made long enough for the 256 MiB the header claims, plus 4 bytes, so the
    // member is not cut short and its size alone must be the reason.
    EXPECT_TRUE(refuses(arj::read_arj_description(padded_source(holds_more, diz.fields.data_offset + huge + 4)), "trop grand"));
    // Claims 256 MiB unpacked.
    byte_vector claims_more = archive;
    put32(claims_more, field_at(diz.fields.offset, arj::format::basic_header::original_size), static_cast<std::uint32_t>(huge));
    reseal(claims_more, diz.fields.offset);
    // Only 100 bytes of data are there, so the refusal has to come from the size the header
    // claims.
    EXPECT_TRUE(refuses(read(claims_more), "trop grand"));
}

TEST_F(arj_test, bounds_a_bomb_in_each_method) {
    put("FILE_ID.DIZ", byte_vector(8u << 20, 0));
    for (int method = 0; method <= 4; ++method) {
        SCOPED_TRACE("method " + std::to_string(method));
        const byte_vector archive = pack("-m" + std::to_string(method), {"FILE_ID.DIZ"});
        const arj::member diz = members_of(archive).at(0);
        ASSERT_EQ(diz.fields.method, method);
        // The header tells the truth here, 8 MiB, which is above what a description may have.
        EXPECT_TRUE(refuses(read(archive), "trop grand"));
        // Stored data does not expand, so there is no decoder to hold to a false size.
        if (method == 0) continue;
        // The same stream, claiming what the bound allows: decoding stops there.
        for (std::uint32_t claimed : {std::uint32_t{1000}, std::uint32_t{max_description_size}}) {
            byte_vector lying = archive;
            put32(lying, field_at(diz.fields.offset, arj::format::basic_header::original_size), claimed);
            reseal(lying, diz.fields.offset);
            // Decoding ends at the size claimed, and the CRC in the header is that of the whole 8
            // MiB, so the shorter output cannot match it. That reason, and not "trop grand", shows
            // that the claim was within the bound and was followed.
            EXPECT_TRUE(refuses(read(lying), "endommag\x82 (CRC)")) << claimed;
        }
    }
}

TEST_F(arj_test, reads_a_description_of_the_largest_size) {
    // The bound includes its own value: a description of exactly max_description_size bytes is
    // read whole, and one byte more is refused.
    const byte_vector largest = text_like(max_description_size, 95);
    put("FILE_ID.DIZ", largest);
    EXPECT_TRUE(finds(read(pack("-m1", {"FILE_ID.DIZ"})), largest));
    byte_vector over = largest;
    over.push_back('x');
    put("FILE_ID.DIZ", over);
    EXPECT_TRUE(refuses(read(pack("-m1", {"FILE_ID.DIZ"})), "trop grand"));
}

}  // namespace
