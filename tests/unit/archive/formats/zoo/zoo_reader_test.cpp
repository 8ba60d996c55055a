// The ZOO reader against archives of the test ZOO writer (no ZOO maker is in
// Debian): unar, the reference reader, extracts what the writer writes
// (stored, LZD from the test encoder, and -lh5- streams that lha packs)
// byte for byte, and the reader reads the description from them. Hostile
// archives are the writer's with a field changed.
#include "zoo_reader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "format_test_support.h"
#include "lzh_archive.h"
#include "zoo_members.h"
#include "zoo_writer.h"

namespace {

using namespace format_test;

description_lookup read(const byte_vector& archive) { return zoo::read_zoo_description(memory_source(archive)); }


std::vector<zoo::entry> entries_of(const byte_vector& archive) {
    std::vector<zoo::entry> entries;
    zoo::walk_members(memory_source(archive), [&entries](const zoo::entry& e) {
        entries.push_back(e);
        return walk_step::go_on;
    });
    return entries;
}

void put32(byte_vector& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

zoo_member with_names(zoo_member member, const std::string& long_name, const std::string& directory) {
    member.long_name = long_name;
    member.directory = directory;
    return member;
}

class zoo_test : public ::testing::Test {
protected:
    // The -lh5- stream that lha packs of `bytes`; nothing without lha.
    std::optional<byte_vector> lh5_stream(const byte_vector& bytes) {
        if (!tool_available("lha")) return std::nullopt;
        write_bytes(dir / "lh5.bin", bytes);
        std::filesystem::remove(dir / "lh5.lzh");
        if (dir.run("lha ao5 lh5.lzh lh5.bin") != 0) return std::nullopt;
        std::vector<lzh_member> members = lzh_members(read_bytes(dir / "lh5.lzh"));
        if (members.size() != 1 || members[0].method != "-lh5-") return std::nullopt;
        return members[0].packed;
    }
    std::optional<zoo_member> lh5_member(const std::string& name, const byte_vector& bytes) {
        std::optional<byte_vector> packed = lh5_stream(bytes);
        if (!packed) return std::nullopt;
        return packed_zoo_member(name, bytes, 2, *packed);
    }
    // The description member in each method this machine can make.
    std::vector<zoo_member> description_in_each_method(const byte_vector& bytes) {
        std::vector<zoo_member> members = {stored_zoo_member("FILE_ID.DIZ", bytes), lzd_zoo_member("FILE_ID.DIZ", bytes)};
        if (std::optional<zoo_member> lh5 = lh5_member("FILE_ID.DIZ", bytes)) members.push_back(*lh5);
        return members;
    }
    scratch_dir dir;
};

TEST_F(zoo_test, unar_extracts_what_the_writer_writes) {
    if (!tool_available("unar")) GTEST_SKIP() << "unar is not installed";
    std::vector<zoo_member> members = {
        stored_zoo_member("README.TXT", text_like(3000, 1)),
        lzd_zoo_member("TEXT.TXT", text_like(200000, 2)),
        lzd_zoo_member("RANDOM.BIN", random_bytes(60000, 3)),
        lzd_zoo_member("ZEROS.BIN", byte_vector(300000, 0)),
        lzd_zoo_member("EMPTY", {}),
        with_names(lzd_zoo_member("NOTES.TXT", text_like(9000, 4)), "notes.txt", "docs"),
        with_names(stored_zoo_member("FILE_ID.DIZ", sample_description()), "file_id.diz", ""),
    };
    if (std::optional<zoo_member> lh5 = lh5_member("LH5.TXT", text_like(100000, 5))) members.push_back(*lh5);
    write_bytes(dir / "test.zoo", write_zoo_archive(members));
    ASSERT_EQ(dir.run("unar -q -D -o out test.zoo"), 0);
    const byte_vector archive = read_bytes(dir / "test.zoo");
    const std::vector<zoo::entry> entries = entries_of(archive);
    ASSERT_EQ(entries.size(), members.size());
    for (const zoo::entry& entry : entries) {
        SCOPED_TRACE(entry.name);
        const byte_vector extracted = read_bytes(dir / "out" / entry.name);
        EXPECT_TRUE(finds(zoo::read_member(memory_source(archive), entry), extracted));
    }
    for (const zoo_member& member : members) {
        const std::string name = (member.directory.empty() ? "" : member.directory + "/") +
                                 (member.long_name.empty() ? member.short_name : member.long_name);
        EXPECT_EQ(read_bytes(dir / "out" / name).size(), member.original_size) << name;
    }
}

TEST_F(zoo_test, reads_the_description_in_each_method) {
    const byte_vector description = sample_description();
    for (const zoo_member& diz : description_in_each_method(description)) {
        SCOPED_TRACE("method " + std::to_string(diz.method));
        const byte_vector archive = write_zoo_archive({lzd_zoo_member("OTHER.TXT", text_like(4000, 6)), diz});
        EXPECT_TRUE(zoo::is_zoo_archive(memory_source(archive), formats::archive_search::anywhere));
        const description_lookup got = read(archive);
        EXPECT_TRUE(finds(got, description));
    }
}

// The other tests take -lh5- members in when lha is there; this one says when it is not.
TEST_F(zoo_test, lha_makes_the_lh5_members) {
    if (!tool_available("lha")) GTEST_SKIP() << "lha (jlha-utils) is not installed: no -lh5- members";
    const byte_vector text = text_like(50000, 11);
    std::optional<zoo_member> lh5 = lh5_member("FILE_ID.DIZ", text);
    ASSERT_TRUE(lh5) << "lha made no -lh5- stream";
    EXPECT_LT(lh5->packed.size(), text.size() / 2);
    EXPECT_TRUE(finds(read(write_zoo_archive({*lh5})), text));
}

TEST_F(zoo_test, finds_the_first_live_root_description) {
    auto diz = [](const std::string& short_name, const std::string& text) { return stored_zoo_member(short_name, bytes_of(text)); };
    zoo_member deleted = diz("FILE_ID.DIZ", "old");
    deleted.deleted = true;
    const struct {
        const char* what;
        std::vector<zoo_member> members;
        const char* found;  // the bytes read, or none
    } cases[] = {
        {"a lower case short name", {diz("file_id.diz", "lower")}, "lower"},
        {"a long name in mixed case", {with_names(diz("FILE_ID.DIZ", "mixed"), "File_Id.Diz", "")}, "mixed"},
        {"in a directory", {with_names(diz("FILE_ID.DIZ", "sub"), "", "sub")}, nullptr},
        {"in the directory \".\"", {with_names(diz("FILE_ID.DIZ", "dot"), "", ".")}, "dot"},
        {"a long name with a drive", {with_names(diz("FILE_ID.DIZ", "drive"), "C:FILE_ID.DIZ", "")}, nullptr},
        {"a short name with a separator", {diz("\\FILE_ID.DIZ", "slash")}, nullptr},
        {"a long name that is another", {with_names(diz("FILE_ID.DIZ", "other"), "file_id.diz.txt", "")}, nullptr},
        {"a deleted one first", {deleted, diz("FILE_ID.DIZ", "live")}, "live"},
        {"a deleted one only", {deleted}, nullptr},
        {"one in a directory first", {with_names(diz("FILE_ID.DIZ", "sub"), "", "sub"), diz("FILE_ID.DIZ", "root")}, "root"},
        {"two at the root", {diz("FILE_ID.DIZ", "first"), diz("file_id.diz", "second")}, "first"},
    };
    for (const auto& c : cases) {
        const description_lookup got = read(write_zoo_archive(c.members));
        if (c.found) {
            EXPECT_TRUE(finds(got, bytes_of(c.found))) << c.what;
        } else {
            EXPECT_EQ(got.status, lookup_status::absent) << c.what;
        }
    }
}

TEST_F(zoo_test, detection_takes_the_tag_and_the_first_entry_offset) {
    const byte_vector archive = write_zoo_archive({stored_zoo_member("FILE_ID.DIZ", sample_description())});
    byte_vector no_tag = archive;
    no_tag[zoo::format::archive_header::tag] ^= 1;
    byte_vector bad_negation = archive;
    bad_negation[zoo::format::archive_header::first_entry_negated] ^= 1;
    const byte_vector header_only(archive.begin(), archive.begin() + zoo::format::archive_header::size);
    const struct {
        const char* what;
        byte_vector bytes;
        bool is_zoo;
    } cases[] = {
        {"an archive", archive, true},
        {"the archive header alone", header_only, true},
        {"no tag", no_tag, false},
        {"a first entry offset beside no negation", bad_negation, false},
        {"nothing", {}, false},
        {"text", text_like(4000, 7), false},
        {"a header cut short", byte_vector(archive.begin(), archive.begin() + 30), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zoo::is_zoo_archive(memory_source(c.bytes), formats::archive_search::anywhere), c.is_zoo) << c.what;
        if (!c.is_zoo) {
            EXPECT_EQ(read(c.bytes).status, lookup_status::absent) << c.what;
        }
    }
    EXPECT_TRUE(breaks(read(header_only), "tronqu\x82" "e"));
}

TEST_F(zoo_test, checks_the_crc_the_method_and_the_sizes) {
    const byte_vector description = sample_description();
    for (zoo_member diz : description_in_each_method(description)) {
        SCOPED_TRACE("method " + std::to_string(diz.method));
        zoo_member bad_crc = diz;
        bad_crc.crc ^= 1;
        EXPECT_TRUE(refuses(read(write_zoo_archive({bad_crc})), "endommag\x82 (CRC)"));
        zoo_member unknown = diz;
        unknown.method = 3;
        EXPECT_TRUE(refuses(read(write_zoo_archive({unknown})), "m\x82thode 3 non prise en charge"));
        zoo_member cut = diz;
        cut.packed.resize(cut.packed.size() / 2);
        const description_lookup got = read(write_zoo_archive({cut}));
        EXPECT_EQ(got.status, lookup_status::unreadable);
        EXPECT_TRUE(got.reason == "endommag\x82" || got.reason == "endommag\x82 (CRC)") << got.reason;
        if (diz.method == 2) continue;  // -lh5- decodes the size its entry gives
        zoo_member longer = diz;
        longer.original_size += 1;
        EXPECT_TRUE(refuses(read(write_zoo_archive({longer})), "endommag\x82"));
    }
    // Data past the archive's end.
    byte_vector archive = write_zoo_archive({stored_zoo_member("FILE_ID.DIZ", description)});
    archive.resize(archive.size() - zoo_writer_fixed_entry_size - 1);
    EXPECT_TRUE(refuses(read(archive), "endommag\x82"));
}

TEST_F(zoo_test, survives_truncation_anywhere) {
    const byte_vector description = sample_description();
    for (const zoo_member& diz : description_in_each_method(description)) {
        SCOPED_TRACE("method " + std::to_string(diz.method));
        const byte_vector archive = write_zoo_archive({lzd_zoo_member("BEFORE.TXT", text_like(20000, 8)), diz});
        const std::size_t description_end = archive.size() - zoo_writer_fixed_entry_size;
        for (int twentieth = 1; twentieth < 20; ++twentieth) {
            const std::size_t size = archive.size() * twentieth / 20;
            const byte_vector cut(archive.begin(), archive.begin() + size);
            const description_lookup got = read(cut);
            if (size < description_end) {
                EXPECT_NE(got.status, lookup_status::found) << twentieth << "/20";
            }
        }
        const byte_vector unclosed(archive.begin(), archive.begin() + description_end);
        EXPECT_TRUE(finds(read(unclosed), description));
    }
}

TEST_F(zoo_test, reports_where_the_chain_breaks) {
    const byte_vector archive = write_zoo_archive({stored_zoo_member("A.TXT", bytes_of("a")), stored_zoo_member("B.TXT", bytes_of("b"))});
    EXPECT_EQ(read(archive).status, lookup_status::absent);
    const std::vector<zoo::entry> entries = entries_of(archive);
    ASSERT_EQ(entries.size(), 2u);
    const std::size_t second = static_cast<std::size_t>(entries[1].offset);

    EXPECT_TRUE(breaks(read(byte_vector(archive.begin(), archive.begin() + second + 20)), "tronqu\x82" "e"));
    byte_vector no_tag = archive;
    no_tag[second + zoo::format::directory_entry::tag] ^= 1;
    EXPECT_TRUE(breaks(read(no_tag), "entr\x82" "e de r\x82pertoire invalide"));
    byte_vector loop = archive;
    put32(loop, second + zoo::format::directory_entry::next, static_cast<std::uint32_t>(entries[0].offset));
    EXPECT_TRUE(breaks(read(loop), "boucle dans les r\x82pertoires"));
    byte_vector names_too_long = archive;
    names_too_long[second + zoo::format::directory_entry::long_name_length] = 200;
    EXPECT_TRUE(breaks(read(names_too_long), "entr\x82" "e de r\x82pertoire invalide"));
    byte_vector nowhere = archive;
    put32(nowhere, second + zoo::format::directory_entry::next, 0x7FFFFFF0);
    EXPECT_TRUE(breaks(read(nowhere), "tronqu\x82" "e"));
}

TEST_F(zoo_test, bounds_a_stored_member_that_lies_about_its_size) {
    const std::uint64_t huge = 256u << 20;
    zoo_member holds_more = stored_zoo_member("FILE_ID.DIZ", random_bytes(100, 9));
    const byte_vector archive = write_zoo_archive({holds_more});
    // Claims 100 bytes unpacked, holds 256 MiB.
    byte_vector lying = archive;
    put32(lying, zoo_writer_first_entry + zoo::format::directory_entry::packed_size, static_cast<std::uint32_t>(huge));
    EXPECT_TRUE(refuses(zoo::read_zoo_description(padded_source(lying, huge + archive.size())), "trop grand"));
    // Claims 256 MiB unpacked.
    byte_vector claims_more = archive;
    put32(claims_more, zoo_writer_first_entry + zoo::format::directory_entry::original_size, static_cast<std::uint32_t>(huge));
    EXPECT_TRUE(refuses(read(claims_more), "trop grand"));
}

TEST_F(zoo_test, bounds_a_bomb_in_each_method) {
    // Not zeros: CRC-16 starts at 0 and stays there over zeros, so that any
    // run of them would pass for the size claimed.
    byte_vector repeats;
    while (repeats.size() < (8u << 20)) repeats.insert(repeats.end(), {'B', 'O', 'M', 'B', '\r', '\n'});
    for (zoo_member bomb : description_in_each_method(repeats)) {
        SCOPED_TRACE("method " + std::to_string(bomb.method));
        EXPECT_TRUE(refuses(read(write_zoo_archive({bomb})), "trop grand"));
        if (bomb.method == 0) continue;
        // The same stream, claiming little: LZD runs to its end code and
        // passes the bound; -lh5- stops at the size claimed.
        bomb.original_size = 1000;
        EXPECT_TRUE(refuses(read(write_zoo_archive({bomb})), bomb.method == 1 ? "trop grand" : "endommag\x82 (CRC)"));
    }
}

TEST_F(zoo_test, reads_a_description_of_the_largest_size) {
    const byte_vector largest = text_like(max_description_size, 10);
    EXPECT_TRUE(finds(read(write_zoo_archive({lzd_zoo_member("FILE_ID.DIZ", largest)})), largest));
    byte_vector over = largest;
    over.push_back('x');
    EXPECT_TRUE(refuses(read(write_zoo_archive({lzd_zoo_member("FILE_ID.DIZ", over)})), "trop grand"));
}

}  // namespace
