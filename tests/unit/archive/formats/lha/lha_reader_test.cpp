// The LHA reader of the description member: detection from the bytes (the
// header forms of levels 0 to 3, a self-extractor's stub searched for 64 KiB),
// archives made by jlha (-lh0-, -lh5-, -lh6-, -lh7-; levels 0, 1, 2) and a
// level 3 form made from them, the real LHA and LArc archives decoded as
// lhasa's own program decodes them, and hostile archives.
#include "lha_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "crc.h"
#include "format_test_support.h"

using namespace format_test;

namespace {

// 62 bytes long, a number the cases below depend on: claims of 10, 100 or 72 bytes are short of it
// or beyond it. The text is plain enough that offset_of can find it inside an archive made with
// the stored method.
const byte_vector diz_text = bytes_of("QMODEM 5.0 - the terminal for BBS callers\r\n(shareware, 1993)\r\n");

description_lookup read_description(const byte_source& bytes) { return lha::read_lha_description(bytes); }

// Wraps the bytes in a source that lives until the lookup has returned, so callers may pass a
// temporary archive.
description_lookup read_description(const byte_vector& bytes) {
    const memory_source source(bytes);
    return read_description(source);
}

// --- Archives made by jlha

using file_list = std::vector<std::pair<std::string, byte_vector>>;

// The description sits between two other members, so a reader has to step over README.TXT by its
// packed size before it can reach the wanted header.
file_list with_others(const byte_vector& text = diz_text, const std::string& name = "FILE_ID.DIZ") {
    return {{"README.TXT", bytes_of(std::string(3000, 'r'))}, {name, text}, {"QMODEM.EXE", bytes_of(std::string(5000, 'q'))}};
}

// `jlha c<OPTIONS>`: a header level digit, then "z" (-lh0-) or "o5", "o6", "o7".
// The files' time is 1994-06-07 23:59:58 UTC, and jlha runs in UTC.
byte_vector lha_archive(const file_list& files, const std::string& options) {
    // Deleted with its contents on return; the archive has been read into memory by then.
    scratch_dir dir;
    std::string names;
    for (const auto& [name, content] : files) {
        // A name such as sub/FILE_ID.DIZ works here because write_bytes makes the missing parent
        // directories.
        write_bytes(dir / ("in/" + name), content);
        // Names are passed one by one, in the order of the list, rather than as a directory: tests
        // that speak of a first or second member rely on that order.
        names += " " + quoted(name);
    }
    // Has to come after all files are written, since writing would set the time anew. With the
    // time fixed, the headers do not change from run to run.
    run(dir.in_here("cd in && find . -type f -exec touch -d '1994-06-07 23:59:58 UTC' {} +"));
    // A failed run is only an EXPECT, with the options in its message; control still goes on to
    // the read below.
    EXPECT_EQ(run(dir.in_here("cd in && TZ=UTC jlha c" + options + " ../test.lzh" + names + " >/dev/null 2>&1")), 0) << options;
    return read_bytes(dir / "test.lzh");
}

// --- Header surgery for the hostile cases and the level 3 form

constexpr std::size_t method_at = 2;
// The size of the data that follows the header, 4 bytes little-endian. Stepping to the next member
// uses this one, not the original size.
constexpr std::size_t packed_size_at = 7;
// The size after decoding, 4 bytes little-endian: the claim that the hostile cases falsify.
constexpr std::size_t original_size_at = 11;
constexpr std::size_t level_at = 20;

// Overwrites in place, low byte first, so the bytes must already exist. A width above 4 would
// shift a 32-bit value too far. Writing 100 in 4 bytes gives 64 00 00 00 in hexadecimal.
void put_le(byte_vector& bytes, std::size_t at, std::uint32_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
std::uint32_t get_le(const byte_vector& bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    // Goes from the highest byte down, so the bytes 2C 01 become 0x01 and then 0x012C, which is
    // 300. The test i-- > 0 lets the unsigned index reach 0 without wrapping.
    for (std::size_t i = width; i-- > 0;) value = value << 8 | bytes[at + i];
    return value;
}

// Sets the checksum of the level 0 or 1 header at `at` right again.
void fix_checksum(byte_vector& archive, std::size_t at) {
    unsigned sum = 0;
    // The length byte at `at` counts what follows the first two bytes, so the sum runs over
    // exactly that many bytes from offset 2. The length must be right before this is called; a
    // length of 30 sums offsets 2 to 31.
    for (std::size_t i = 2; i < 2u + archive[at]; ++i) sum += archive[at + i];
    // The cast keeps the sum modulo 256, which is the form the header stores.
    archive[at + 1] = static_cast<std::uint8_t>(sum);
}

// The first member's level 2 header (as jlha writes it) rewritten in the level 3 form:
// 32-bit extended header sizes, the word size 4 in front, the header CRC made again.
byte_vector as_level3(const byte_vector& level2) {
    constexpr std::size_t level2_extensions_at = 24;
    constexpr std::size_t level3_size_at = 24;
    const std::size_t size2 = get_le(level2, 0, 2);
    // The first 24 bytes have the same layout in both levels, apart from the leading size field
    // and the level byte, which are replaced next.
    byte_vector header(level2.begin(), level2.begin() + level2_extensions_at);
    put_le(header, 0, 4, 2);
    header[level_at] = 3;
    // These 4 bytes push the chain of extended headers from offset 24 to offset 28.
    header.resize(header.size() + 4);  // the whole header's size, set below
    std::size_t crc_field = 0;
    for (std::size_t at = level2_extensions_at;;) {
        // In level 2 this size counts the type byte, the data and the 2-byte size of the following
        // extended header. Zero ends the chain.
        const std::size_t next = get_le(level2, at, 2);
        header.resize(header.size() + 4);
        // The trailing size field grows from 2 to 4 bytes, so each size grows by 2. A file name of
        // 11 letters has 1 + 11 + 2 = 14 at level 2 and 16 at level 3. The closing zero must stay
        // zero.
        put_le(header, header.size() - 4, next == 0 ? 0 : static_cast<std::uint32_t>(next + 2), 4);
        if (next == 0) break;
        // Type 0x00 is the extended header that holds the header CRC. Its type byte is about to
        // land at header.size(), so the CRC itself starts one byte later; this must be worked out
        // before the insert.
        if (level2[at + 2] == 0x00) crc_field = header.size() + 1;
        // Copies the type byte and the data but not the trailing 2-byte size, which the next round
        // reads and writes again in its wider form.
        header.insert(header.end(), level2.begin() + static_cast<std::ptrdiff_t>(at + 2), level2.begin() + static_cast<std::ptrdiff_t>(at + next));
        // Lands on that trailing size field: the extended header starts at at + 2 and is `next`
        // bytes long, its last two being the next size.
        at += next;
    }
    // Only known once the chain is complete, and needed before the CRC, which covers this field as
    // well.
    put_le(header, level3_size_at, static_cast<std::uint32_t>(header.size()), 4);
    if (crc_field != 0) {
        // The CRC is taken over the whole header with its own field at zero, so the old value has
        // to be cleared first.
        put_le(header, crc_field, 0, 2);
        put_le(header, crc_field, codec::crc16_of(header.data(), header.size()), 2);
    }
    byte_vector archive = header;
    // Everything after the old header is kept as it was, data and end mark alike. Further members
    // would keep their level 2 headers, so callers pass archives of one file.
    archive.insert(archive.end(), level2.begin() + static_cast<std::ptrdiff_t>(size2), level2.end());
    return archive;
}

// --- Detection

TEST(lha_detection, tells_the_header_forms_of_every_level) {
    REQUIRE_PROGRAM("jlha");
    for (const char* level : {"0", "1", "2"}) {
        const byte_vector archive = lha_archive({{"FILE_ID.DIZ", diz_text}}, std::string(level) + "o5");
        const memory_source bytes(archive);
        EXPECT_TRUE(lha::is_lha_archive(bytes, formats::archive_search::anywhere)) << "level " << level;
        byte_vector broken = archive;
        // Overwrites the digit and the closing dash, turning -lh5- into -lhxx.
        broken[method_at + 3] = 'x';
        broken[method_at + 4] = 'x';
        const memory_source broken_bytes(broken);
        EXPECT_FALSE(lha::is_lha_archive(broken_bytes, formats::archive_search::anywhere)) << "level " << level << " without its method name";
    }
    // A level 2 header whose first extended header runs past the header's end.
    byte_vector long_extension = lha_archive({{"FILE_ID.DIZ", diz_text}}, "2o5");
    // Offset 24 holds the size of the first extended header, which starts at offset 26. Giving it
    // the size of the whole header makes it end 26 bytes too far.
    put_le(long_extension, 24, get_le(long_extension, 0, 2), 2);
    const memory_source long_extension_bytes(long_extension);
    EXPECT_FALSE(lha::is_lha_archive(long_extension_bytes, formats::archive_search::anywhere)) << "a level 2 header with an extended header past its end";
    const byte_vector level0 = lha_archive({{"FILE_ID.DIZ", diz_text}}, "0o5");
    byte_vector bad_sum = level0;
    // The header's content is untouched; only the stored sum is off by one bit, so the refusal can
    // come from nothing else.
    bad_sum[1] ^= 0x01;
    const memory_source bad_sum_bytes(bad_sum);
    EXPECT_FALSE(lha::is_lha_archive(bad_sum_bytes, formats::archive_search::anywhere)) << "a level 0 header with a wrong checksum";
    const byte_vector level3 = as_level3(lha_archive({{"FILE_ID.DIZ", diz_text}}, "2o5"));
    const memory_source level3_bytes(level3);
    EXPECT_TRUE(lha::is_lha_archive(level3_bytes, formats::archive_search::anywhere)) << "level 3";
    // The Rar signature is given with its length of 7 because it ends in a zero byte, which would
    // otherwise end the string early. The 64 dashes put a dash where a method name begins and
    // ends, with no method between.
    for (const std::string& other : {std::string("PK\x03\x04"), std::string("Rar!\x1A\x07\x00", 7), std::string(64, '-'), std::string()}) {
        const byte_vector bytes = bytes_of(other);
        const memory_source source(bytes);
        EXPECT_FALSE(lha::is_lha_archive(source, formats::archive_search::anywhere)) << other;
    }
}

TEST(lha_detection, searches_a_stub_for_64_kib_as_the_extractors_do) {
    REQUIRE_PROGRAM("jlha");
    const byte_vector archive = lha_archive(with_others(), "2o5");
    // A stub that names the method in its own text, as LHA's self-extractors do.
    const byte_vector fake_header = bytes_of("MZ\x90\x90-lh5- self-extracting archive");
    // The two large stubs stand on either side of the limit: a header at offset 65535 is still
    // found, one at 65536 is not.
    for (const std::size_t stub : {std::size_t{1000}, std::size_t{65535}, std::size_t{65536}}) {
        byte_vector sfx = fake_header;
        // Fills up to the wanted length with 0x90. The decoy's -lh5- stays at offset 4, so a
        // search that goes by the method name alone would take offset 2 for a header and never
        // reach the real one.
        sfx.resize(stub, 0x90);
        sfx.insert(sfx.end(), archive.begin(), archive.end());
        const memory_source bytes(sfx);
        const bool within = stub < 64 * 1024;
        EXPECT_EQ(lha::is_lha_archive(bytes, formats::archive_search::anywhere), within) << stub;
        // Beyond the limit the answer is absent, not damaged: without a header in reach there is
        // no archive to call broken.
        EXPECT_EQ(summary(read_description(bytes)), within ? found(diz_text) : "absent") << stub;
    }
}

// --- What jlha makes

TEST(lha_description, reads_every_method_and_header_level_jlha_writes) {
    REQUIRE_PROGRAM("jlha");
    for (const char* level : {"0", "1", "2"}) {
        for (const char* method : {"z", "o5", "o6", "o7"}) {
            const std::string options = std::string(level) + method;
            // The 2000 equal bytes after the text give the packing methods long matches to code,
            // while z stores the same content unpacked.
            const byte_vector archive = lha_archive(with_others(bytes_of(text_of(diz_text) + std::string(2000, '*'))), options);
            const description_lookup lookup = read_description(archive);
            EXPECT_EQ(summary(lookup), found(bytes_of(text_of(diz_text) + std::string(2000, '*')))) << options;
        }
    }
}

// A jlha level 0 archive with each header cut after its name (no CRC-16, no
// extension), the header's length and checksum made to fit, the end mark
// dropped: the form of a real CP/M archive's headers, which lhasa refuses.
byte_vector without_header_crcs(const byte_vector& level0) {
    byte_vector out;
    // A zero where a header's length should be is the end mark. The loop stops there without
    // copying it, so the result ends with the last member's data.
    for (std::size_t at = 0; at < level0.size() && level0[at] != 0;) {
        const std::size_t name_length = level0[at + 21];
        const std::size_t packed = get_le(level0, at + packed_size_at, 4);
        // 22 fixed bytes and then the name; whatever the header held after the name is left
        // behind.
        byte_vector header(level0.begin() + static_cast<std::ptrdiff_t>(at), level0.begin() + static_cast<std::ptrdiff_t>(at + 22 + name_length));
        // The length byte leaves out the first two bytes, hence 20 and not 22. For README.TXT, 10
        // letters, the header is 32 bytes and this is 30. It must be set before the checksum,
        // which reads it to know how far to sum.
        header[0] = static_cast<std::uint8_t>(20 + name_length);
        fix_checksum(header, 0);
        out.insert(out.end(), header.begin(), header.end());
        // Found with the length in the original archive, not the shortened one, since the data is
        // copied from there.
        const std::size_t data = at + 2 + level0[at];
        out.insert(out.end(), level0.begin() + static_cast<std::ptrdiff_t>(data), level0.begin() + static_cast<std::ptrdiff_t>(data + packed));
        at = data + packed;
    }
    return out;
}

TEST(lha_description, reads_level_0_headers_without_their_crc_16) {
    REQUIRE_PROGRAM("jlha");
    for (const char* method : {"z", "o5"}) {
        const byte_vector archive = without_header_crcs(lha_archive(with_others(), std::string("0") + method));
        const memory_source bytes(archive);
        EXPECT_TRUE(lha::is_lha_archive(bytes, formats::archive_search::anywhere)) << method;
        EXPECT_EQ(summary(read_description(archive)), found(diz_text)) << method;
        const formats::member_decoding decoding = lha::decode_every_member(bytes, 1 << 20);
        EXPECT_TRUE(decoding.complete) << method << ": " << decoding.reason;
        // All three members have to be seen: a header length misjudged by the absent CRC would
        // lose the step to the second one.
        EXPECT_EQ(decoding.members.size(), 3u) << method;
        byte_vector padded = archive;
        // With the end mark gone, this padding stands right where another header would start.
        padded.insert(padded.end(), 200, 0x1A);
        EXPECT_EQ(summary(read_description(padded)), found(diz_text)) << method << ": padded as CP/M padded it";
    }
}

TEST(lha_description, reads_the_level_3_form) {
    REQUIRE_PROGRAM("jlha");
    // One file only, because as_level3 converts just the first header.
    const description_lookup lookup = read_description(as_level3(lha_archive({{"FILE_ID.DIZ", diz_text}}, "2o5")));
    EXPECT_EQ(summary(lookup), found(diz_text));
}

TEST(lha_description, takes_the_root_member_in_any_case_only) {
    REQUIRE_PROGRAM("jlha");
    for (const char* level : {"0", "1", "2"}) {
        // Only the root counts: a copy in sub is passed over, even when it comes first and a root
        // one follows. An empty description is found with no text, which differs from absent. Each
        // case is run at three levels because they do not all keep a path in the same header
        // field.
        const std::vector<std::pair<file_list, std::string>> cases = {
            {with_others(diz_text, "file_id.diz"), found(diz_text)},
            {with_others(diz_text, "File_Id.Diz"), found(diz_text)},
            {with_others(diz_text, "sub/FILE_ID.DIZ"), "absent"},
            {{{"sub/FILE_ID.DIZ", bytes_of("deep\r\n")}, {"FILE_ID.DIZ", diz_text}}, found(diz_text)},
            {{{"README.TXT", bytes_of("no description\r\n")}}, "absent"},
            {{{"FILE_ID.DIZ", {}}}, "found: "},
        };
        for (const auto& [files, expected] : cases) {
            EXPECT_EQ(summary(read_description(lha_archive(files, std::string(level) + "o5"))), expected)
                << "level " << level << ": " << files.front().first << ", " << files.back().first;
        }
    }
}

// --- Hostile

TEST(lha_hostile, a_corrupted_member_fails_its_crc) {
    REQUIRE_PROGRAM("jlha");
    for (const char* level : {"0", "1", "2"}) {
        byte_vector stored = lha_archive(with_others(), std::string(level) + "z");
        // Turns the second M of QMODEM into L. The length stays right, so the CRC alone can tell.
        stored[offset_of(stored, diz_text) + 5] ^= 0x01;
        EXPECT_EQ(summary(read_description(stored)), "unreadable (endommag\x82 (CRC))") << level;
        const file_list packed_files = {{"FILE_ID.DIZ", bytes_of(std::string(20000, 'z') + text_of(diz_text))}};
        byte_vector packed = lha_archive(packed_files, std::string(level) + "o5");
        // The archive has a single member, so ten bytes from the end is still inside its packed
        // data.
        packed[packed.size() - 10] ^= 0x10;
        // Only the status is checked: a flipped bit in packed data may give a wrong CRC or a code
        // that cannot be decoded, and the reasons differ.
        EXPECT_EQ(read_description(packed).status, lookup_status::unreadable) << level;
    }
}

// The header fields changed on purpose in a level 0 archive, its checksum made right again.
struct header_change {
    const char* what;
    // Receives the whole archive and may leave the checksum wrong, as the test repairs it
    // afterwards.
    std::function<void(byte_vector&)> change;
    std::string expected;
};

TEST(lha_hostile, follows_what_the_header_claims_within_the_bound) {
    REQUIRE_PROGRAM("jlha");
    // The archive is stored, so the sizes decide the outcome. A claim of 10 gives the first 10 of
    // the 62 bytes, whose CRC is not that of the whole; a claim of 72 runs out of data before any
    // CRC can be compared. Above the bound the claim alone is enough, although only 62 bytes are
    // there.
    const std::vector<header_change> changes = {
        {"an unknown method", [](byte_vector& h) { h[method_at + 3] = '9'; }, "unreadable (m\x82thode -lh9- non prise en charge)"},
        {"LHarc's -lh2-", [](byte_vector& h) { h[method_at + 3] = '2'; }, "unreadable (m\x82thode -lh2- non prise en charge)"},
        {"LHarc's -lh3-", [](byte_vector& h) { h[method_at + 3] = '3'; }, "unreadable (m\x82thode -lh3- non prise en charge)"},
        {"more than the bound", [](byte_vector& h) { put_le(h, original_size_at, max_description_size + 1, 4); }, "unreadable (trop grand)"},
        {"fewer bytes than held", [](byte_vector& h) { put_le(h, original_size_at, 10, 4); }, "unreadable (endommag\x82 (CRC))"},
        {"more bytes than held", [](byte_vector& h) { put_le(h, original_size_at, get_le(h, original_size_at, 4) + 10, 4); }, "unreadable (endommag\x82)"},
    };
    for (const header_change& c : changes) {
        byte_vector archive = lha_archive({{"FILE_ID.DIZ", diz_text}}, "0z");
        c.change(archive);
        // With a stale checksum the header itself would be refused, and the changed field would
        // never be acted on.
        fix_checksum(archive, 0);
        EXPECT_EQ(summary(read_description(archive)), c.expected) << c.what;
    }
}

TEST(lha_hostile, a_member_that_holds_256_mib_while_claiming_100_bytes_stops_at_its_claim) {
    REQUIRE_PROGRAM("jlha");
    constexpr std::uint64_t held = 256ull * 1024 * 1024;
    byte_vector archive = lha_archive({{"FILE_ID.DIZ", diz_text}}, "0z");
    const std::size_t header_size = 2u + archive[0];
    // Drops the real data and the end mark; what follows the header now comes from the padded
    // source.
    archive.resize(header_size);
    put_le(archive, packed_size_at, static_cast<std::uint32_t>(held), 4);
    // The CRC in the header is left as it was, that of the real text.
    put_le(archive, original_size_at, 100, 4);
    fix_checksum(archive, 0);
    // Answers reads in the 256 MiB with zeros made on demand, so the test needs no such memory.
    const padded_source bytes(archive, header_size + held);
    // The CRC reason shows that decoding ended at the 100 claimed bytes and then compared them:
    // 100 zeros do not match the text's CRC.
    EXPECT_EQ(summary(read_description(bytes)), "unreadable (endommag\x82 (CRC))");
}

TEST(lha_hostile, a_bomb_of_zeros_is_too_large) {
    REQUIRE_PROGRAM("jlha");
    // Here the header is truthful, unlike in the case above: 8 MiB of zeros pack into very little,
    // and the size is what gets the member refused.
    const description_lookup lookup = read_description(lha_archive({{"FILE_ID.DIZ", byte_vector(8u << 20, 0)}}, "2o5"));
    EXPECT_EQ(summary(lookup), "unreadable (trop grand)");
}

TEST(lha_hostile, a_break_before_the_member_is_archive_damage) {
    REQUIRE_PROGRAM("jlha");
    for (const char* level : {"0", "1", "2"}) {
        const file_list files = {{"FIRST.TXT", bytes_of(std::string(4000, 'f'))}, {"SECOND.TXT", bytes_of(std::string(4000, 's'))}, {"FILE_ID.DIZ", diz_text}};
        const byte_vector archive = lha_archive(files, std::string(level) + "z");
        byte_vector bad_header = archive;
        // Changes the S of the stored name to s, which the header's checksum or CRC no longer
        // matches. The reader then cannot rely on the sizes that lead to the third member.
        bad_header[offset_of(archive, bytes_of("SECOND.TXT"))] ^= 0x20;
        EXPECT_EQ(read_description(bad_header).status, lookup_status::archive_damaged) << level << ": a damaged header";
        // Found by content, which works because these archives are stored.
        const std::size_t second_data = offset_of(archive, bytes_of(std::string(4000, 's')));
        // Only 100 of the second member's 4000 bytes remain, so the description's header is never
        // reached and the fault is the archive's.
        EXPECT_EQ(read_description(prefix(archive, second_data + 100)).status, lookup_status::archive_damaged) << level << ": cut in a member";
        // Here the header was read and the member's own data is short by all but 10 bytes, so the
        // fault is the member's.
        EXPECT_EQ(summary(read_description(prefix(archive, offset_of(archive, diz_text) + 10))), "unreadable (endommag\x82)") << level << ": cut in the description";
        // The end mark may be missing, and bytes may follow it.
        EXPECT_EQ(summary(read_description(prefix(archive, archive.size() - 1))), found(diz_text)) << level << ": no end mark";
        byte_vector padded = archive;
        padded.insert(padded.end(), 200, 0x1A);
        EXPECT_EQ(summary(read_description(padded)), found(diz_text)) << level << ": padding after the end";
    }
}

TEST(lha_hostile, truncated_archives_end_at_every_twentieth_of_their_length) {
    std::vector<std::pair<std::string, byte_vector>> archives;
    // No REQUIRE_PROGRAM here: either jlha or the real archives will do, and the test is skipped
    // only when both are lacking.
    if (tool_available("jlha")) {
        for (const char* options : {"0o5", "1o6", "2o7", "2z"}) archives.push_back({options, lha_archive(with_others(), options)});
    }
    const std::filesystem::path folder = realdata("formats/lha");
    if (std::filesystem::is_directory(folder)) {
        for (const auto& file : std::filesystem::directory_iterator(folder)) {
            if (file.path().filename().string().find("README") == std::string::npos) archives.push_back({file.path().string(), read_bytes(file.path())});
        }
    }
    if (archives.empty()) GTEST_SKIP() << "neither jlha nor the real archives are there";
    for (const auto& [what, archive] : archives) {
        const description_lookup whole = read_description(archive);
        for (int twentieth = 1; twentieth < 20; ++twentieth) {
            // The product is taken before the division, so the cuts spread evenly: an archive of
            // 1000 bytes is cut at 50, 100 and so on to 950.
            const description_lookup cut = read_description(prefix(archive, archive.size() * twentieth / 20));
            // A cut may well lose the description, so other statuses pass; what must not happen is
            // a found text that differs from the whole archive's.
            if (cut.status == lookup_status::found) {
                EXPECT_EQ(cut.text, whole.text) << what << " at " << twentieth << "/20";
            }
            const byte_vector cut_bytes = prefix(archive, archive.size() * twentieth / 20);
            const memory_source source(cut_bytes);
            // The result is dropped on purpose: the point is that decoding comes to an end on
            // every cut.
            lha::decode_every_member(source, 64u << 20);
        }
    }
}

// --- The real archives, decoded as lhasa's program decodes them

std::optional<byte_vector> reference_member(const std::string& program, const std::filesystem::path& archive, const std::string& name) {
    const std::string command = program == "lhasa" ? "lhasa pq " : "unar -q -o - ";
    const command_output out = capture(command + quoted(archive.string()) + " " + quoted(name) + " 2>/dev/null");
    // A failed command gives no value, which callers can tell from a member that was printed as
    // empty.
    if (out.status != 0) return std::nullopt;
    return out.out;
}

// The real archives of the CD that end in 0x1A record padding, and the CP/M
// one whose level 0 headers lack the CRC-16 (lhasa stops at its third
// member; unar reads all): every member they hold.
const std::vector<std::pair<std::string, std::size_t>> members_of_the_cd_archives = {
    {"ENTERPRS_C128_UTIL_CSXTRA45.LZH", 26}, {"ENTERPRS_C128_TEXT_HACKING1.SFX", 3}, {"ENTERPRS_CPM_UTILS_A_BIOS-R62.LZH", 51}};

TEST(lha_realdata, decodes_every_member_of_the_real_archives_as_lhasa_does) {
    REQUIRE_PROGRAM("lhasa");
    REQUIRE_PROGRAM("unar");
    std::vector<std::filesystem::path> archives;
    for (const char* folder : {"formats/lha", "formats/bbs-cd"}) {
        if (!std::filesystem::is_directory(realdata(folder))) continue;
        for (const auto& file : std::filesystem::directory_iterator(realdata(folder))) {
            const std::string name = file.path().filename().string();
            // Names of four characters or fewer get no extension, which also keeps the subtraction
            // from wrapping.
            const std::string extension = name.size() > 4 ? name.substr(name.size() - 4) : "";
            // In the LHA folder everything but a README is taken; in the other one only names with
            // the two upper-case extensions.
            if (name.find("README") == std::string::npos && (std::string(folder) == "formats/lha" || extension == ".LZH" || extension == ".SFX")) {
                archives.push_back(file.path());
            }
        }
    }
    if (archives.empty()) GTEST_SKIP() << "the real archives are not there";
    int compared = 0;
    for (const std::filesystem::path& path : archives) {
        const byte_vector archive = read_bytes(path);
        const memory_source bytes(archive);
        EXPECT_TRUE(lha::is_lha_archive(bytes, formats::archive_search::anywhere)) << path;
        const formats::member_decoding decoding = lha::decode_every_member(bytes, 64u << 20);
        EXPECT_TRUE(decoding.complete) << path << ": " << decoding.reason;
        EXPECT_FALSE(decoding.members.empty()) << path;
        for (const auto& [name, count] : members_of_the_cd_archives) {
            // The fixed counts catch a decoding that stops early yet calls itself complete.
            if (path.filename() == name) {
                EXPECT_EQ(decoding.members.size(), count) << path;
            }
        }
        for (const formats::decoded_member& member : decoding.members) {
            // lhasa's program stops where its library does: unar is asked for the members past that,
            // by the name as stored (lhasa gives the upper-case names of level 0 headers in lower case).
            std::optional<byte_vector> reference = reference_member("lhasa", path, member.name);
            // Empty output is treated like a failure, so the second program is asked before an
            // empty member is believed.
            if (!reference || reference->empty()) reference = reference_member("unar", path, member.name);
            if (!reference || reference->empty()) {
                std::string stored = member.name;
                // The parameter is unsigned char because toupper is undefined for negative values,
                // which a plain char may hold for bytes above 0x7F.
                std::transform(stored.begin(), stored.end(), stored.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
                reference = reference_member("unar", path, stored);
            }
            if (member.result.status == lookup_status::found) {
                // An ASSERT, since the next check dereferences the reference.
                ASSERT_TRUE(reference.has_value()) << path << ": " << member.name;
                // Compared inside EXPECT_TRUE so that a mismatch prints the two sizes instead of
                // both members in full.
                EXPECT_TRUE(*reference == member.result.text) << path << ": " << member.name << ": the reference gave " << reference->size()
                                                              << " bytes, we " << member.result.text.size();
                ++compared;
            }
        }
        EXPECT_EQ(summary(read_description(bytes)), "absent") << path;
    }
    RecordProperty("members_compared_with_lhasa", compared);
    // Members without a decoded text are not compared, so this floor keeps the test from passing
    // with hardly anything checked.
    EXPECT_GT(compared, 30);
}

}  // namespace
