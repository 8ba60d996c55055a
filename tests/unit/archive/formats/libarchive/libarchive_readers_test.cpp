// The RAR, RAR 5, 7z and CAB readers of the description member: detection
// from the bytes (self-extractors within libarchive's bounds), archives made
// by the real makers (7z, gcab) and by the test-only RAR writer (checked
// against 7z and unar first), the real RAR archives decoded as 7z decodes
// them, and hostile archives: damaged, truncated, encrypted, bombs.
#include "libarchive_formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "crc.h"
#include "format_test_support.h"
#include "rar_writer.h"

using namespace format_test;

namespace {

// The member content that most tests expect back: 54 bytes in two CRLF lines. Expected results are
// written as found(diz_text), so both a changed byte and a converted line ending fail the
// comparison.
const byte_vector diz_text = bytes_of("STARFALL 2.1 - a space game\r\n for EGA and VGA (1992)\r\n");

description_lookup read_description(const byte_source& bytes) { return read_libarchive_description(bytes); }

// Lets tests hand over whole archives as vectors, temporaries included. The source exists for this
// one call, and the result is returned by value, so nothing of the archive has to outlive the
// statement.
description_lookup read_description(const byte_vector& bytes) {
    const memory_source source(bytes);
    return read_description(source);
}

// --- Detection

byte_vector with_signature(std::string signature, std::size_t size = 64) {
    // Padding lengthens the bytes and does not cut them: a signature of 8 bytes gets 56 bytes of
    // 0x55 up to the default 64, and one longer than `size` stays whole. Callers whose signature
    // holds a NUL pass a std::string with an explicit length, since a plain literal would end at
    // the first zero.
    byte_vector bytes = bytes_of(signature);
    bytes.resize(std::max(size, bytes.size()), 0x55);
    return bytes;
}

// A 7z start header: signature, version 0.4, the CRC of the 20 bytes after it.
byte_vector seven_zip_start(bool right_crc) {
    // The result is 8 + 4 + 20 = 32 bytes, the CRC stored low byte first. The wrong variant
    // differs from the right one in a single bit of the CRC, so a reader that looks at the
    // signature and version alone cannot tell the two apart.
    byte_vector start = bytes_of(std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8));
    byte_vector rest(20, 0);
    rest[0] = 0x20;
    const std::uint32_t crc = codec::crc32_of(rest.data(), rest.size()) ^ (right_crc ? 0 : 1);
    for (int i = 0; i < 4; ++i) start.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    start.insert(start.end(), rest.begin(), rest.end());
    return start;
}

// An executable stub of `size` bytes with `archive` after it.
byte_vector behind_stub(const byte_vector& archive, std::size_t size, const std::string& magic = "MZ") {
    // `size` counts the magic too, so it is also the offset at which the archive begins: with
    // 0x5000 the archive's first byte is at 0x5000. A `size` below the length of the magic would
    // cut the magic.
    byte_vector bytes = bytes_of(magic);
    bytes.resize(size, 0x90);
    bytes.insert(bytes.end(), archive.begin(), archive.end());
    return bytes;
}

// One input with the answer expected from each of the three detectors, so a case also fails when a
// second format claims bytes that belong to the first.
struct detection_case {
    const char* what;
    byte_vector bytes;
    bool rar, seven_zip, cab;
};

// Declared ahead of its definition because the self-extractor test below needs whole archives,
// while the helpers that build them come later.
rar_test_archive one_member_rar(bool rar5);

TEST(libarchive_detection, tells_the_formats_from_their_signatures_alone) {
    // The shortened signatures are not padded: the source ends inside the signature, so the
    // detector has to cope with having fewer bytes than it wants to compare. The last case puts a
    // complete signature at offset 16, where it must be ignored even with the search set to
    // anywhere, because the bytes do not start as an executable.
    const std::vector<detection_case> cases = {
        {"RAR 1.5-4.x", with_signature(std::string("Rar!\x1A\x07\x00", 7)), true, false, false},
        {"RAR 5", with_signature(std::string("Rar!\x1A\x07\x01\x00", 8)), true, false, false},
        {"7z", with_signature(std::string("7z\xBC\xAF\x27\x1C", 6)), false, true, false},
        {"CAB", with_signature(std::string("MSCF\0\0\0\0", 8)), false, false, true},
        {"RAR signature of an unknown version", with_signature(std::string("Rar!\x1A\x07\x02", 7)), false, false, false},
        {"RAR signature cut short", bytes_of(std::string("Rar!\x1A\x07", 6)), false, false, false},
        {"7z signature cut short", bytes_of(std::string("7z\xBC\xAF\x27", 5)), false, false, false},
        {"MSCF with a non-zero reserved field", with_signature(std::string("MSCF\1\0\0\0", 8)), false, false, false},
        {"a ZIP", with_signature("PK\x03\x04"), false, false, false},
        {"nothing", {}, false, false, false},
        {"a RAR signature not at the start of a non-executable", with_signature("XX" + std::string(14, ' ') + std::string("Rar!\x1A\x07\x00", 7)), false, false, false},
    };
    for (const detection_case& c : cases) {
        const memory_source bytes(c.bytes);
        EXPECT_EQ(rar::is_rar_archive(bytes, formats::archive_search::anywhere), c.rar) << c.what;
        EXPECT_EQ(seven_zip::is_seven_zip_archive(bytes, formats::archive_search::anywhere), c.seven_zip) << c.what;
        EXPECT_EQ(cab::is_cab_archive(bytes, formats::archive_search::anywhere), c.cab) << c.what;
    }
}

// Self-extractors: the signature anywhere in the first 1 MiB of a program,
// where the makers put it, the first that opens an archive of its format.
TEST(libarchive_detection, finds_self_extractors_as_far_in_as_their_makers_put_them) {
    const byte_vector rar4 = write_rar(one_member_rar(false));
    const byte_vector rar5 = write_rar(one_member_rar(true));
    // A signature followed by 32 bytes that are no main header. It stands for the copy of the
    // signature that an extractor's own code may contain, which must not be taken for the archive.
    const byte_vector bare_rar4 = bytes_of(std::string("Rar!\x1A\x07\x00", 7) + std::string(32, 'x'));
    const byte_vector seven_zip = seven_zip_start(true);
    // Two signatures in a row: behind a stub of 0x10000 bytes the false one is at 65536 and the
    // real archive at 65536 + 39 = 65575. The search has to go on after the first candidate fails
    // to open.
    byte_vector stub_signature_first = bare_rar4;
    stub_signature_first.insert(stub_signature_first.end(), rar4.begin(), rar4.end());
    // The offsets test both sides of the search's limit: an archive that starts at 0x100000 - 1 is
    // found and one that starts at 0x100000 is not. The ELF magic is written as two literals
    // because E is a hexadecimal digit and would otherwise be taken into the \x7F escape. A CAB is
    // recognised at offset 0 and not behind a stub.
    const std::vector<detection_case> cases = {
        {"RAR 4 behind a small DOS stub", behind_stub(rar4, 0x5000), true, false, false},
        {"RAR 4 not at a multiple of 16", behind_stub(rar4, 0x10008), true, false, false},
        {"RAR 4 where WinRAR 3 puts it", behind_stub(rar4, 98816), true, false, false},
        {"RAR 4 behind a WinRAR 5 module", behind_stub(rar4, 316928), true, false, false},
        {"RAR 4 at the last place searched", behind_stub(rar4, 0x100000 - 1), true, false, false},
        {"RAR 4 at 1 MiB", behind_stub(rar4, 0x100000), false, false, false},
        {"RAR 4 in an ELF stub", behind_stub(rar4, 0x10000, "\x7F" "ELF"), true, false, false},
        {"RAR 4 behind bytes that are no executable", behind_stub(rar4, 0x10000, "XX"), false, false, false},
        {"a RAR signature in a stub without its main header", behind_stub(bare_rar4, 0x10000), false, false, false},
        {"the stub's own signature before the archive's", behind_stub(stub_signature_first, 0x10000), true, false, false},
        {"RAR 5 where WinRAR 5 puts it", behind_stub(rar5, 316928), true, false, false},
        {"RAR 5 at 1 MiB", behind_stub(rar5, 0x100000), false, false, false},
        {"7z behind a small stub", behind_stub(seven_zip, 0x1000), false, true, false},
        {"7z at 0x27000", behind_stub(seven_zip, 0x27000), false, true, false},
        {"7z where Debian's 7z -sfx puts it", behind_stub(seven_zip, 498192, "\x7F" "ELF"), false, true, false},
        {"7z at the last place searched", behind_stub(seven_zip, 0x100000 - 1), false, true, false},
        {"7z at 1 MiB", behind_stub(seven_zip, 0x100000), false, false, false},
        {"7z with a wrong start header CRC", behind_stub(seven_zip_start(false), 0x27000), false, false, false},
        {"CAB behind a stub", behind_stub(with_signature(std::string("MSCF\0\0\0\0", 8)), 0x1000), false, false, false},
    };
    for (const detection_case& c : cases) {
        const memory_source bytes(c.bytes);
        EXPECT_EQ(rar::is_rar_archive(bytes, formats::archive_search::anywhere), c.rar) << c.what;
        EXPECT_EQ(seven_zip::is_seven_zip_archive(bytes, formats::archive_search::anywhere), c.seven_zip) << c.what;
        EXPECT_EQ(cab::is_cab_archive(bytes, formats::archive_search::anywhere), c.cab) << c.what;
    }
}

// --- The test-only RAR writer, checked against the reference readers

rar_test_member member(const std::string& name, const std::string& text) {
    rar_test_member plain;
    plain.name = name;
    plain.data = bytes_of(text);
    return plain;
}
// An empty member has to be asked for as description({}): the braces make an empty vector, whereas
// description() takes the default text. Tests of empty or directory members depend on this
// difference.
rar_test_member description(const byte_vector& text = diz_text, const std::string& name = "FILE_ID.DIZ") {
    rar_test_member diz;
    diz.name = name;
    diz.data = text;
    return diz;
}

// Everything but the generation and the members keeps the archive's defaults. Tests that need an
// end block left out, a comment or encrypted headers set those fields on the returned object
// before they pass it to write_rar.
rar_test_archive rar_of(bool rar5, std::vector<rar_test_member> members) {
    rar_test_archive archive;
    archive.rar5 = rar5;
    archive.members = std::move(members);
    return archive;
}

const char* generation_name(bool rar5) { return rar5 ? "RAR 5" : "RAR 4"; }

rar_test_archive one_member_rar(bool rar5) { return rar_of(rar5, {description()}); }

// The other RAR tests rest on this one: they prove something about the reader only if write_rar
// makes archives that independent programs accept. Either tool is enough to run it, and each tool
// present has to agree on every member.
TEST(rar_writer, writes_what_7z_and_unar_extract_identically) {
    const bool have_7z = tool_available("7z");
    const bool have_unar = tool_available("unar");
    if (!have_7z && !have_unar) GTEST_SKIP() << "neither 7z nor unar is installed";
    for (bool rar5 : {false, true}) {
        for (bool old_comment : {false, true}) {
            // The old comment belongs to the RAR 4 main header, so three combinations run: RAR 4
            // without it, RAR 4 with it, and RAR 5.
            if (rar5 && old_comment) continue;
            SCOPED_TRACE(std::string(generation_name(rar5)) + (old_comment ? " with an old comment" : ""));
            scratch_dir dir;
            // RAR 4 stores a path with backslashes and RAR 5 with slashes. Both reference tools
            // are asked for the slash form, so the expected list below serves both generations.
            rar_test_archive archive = rar_of(rar5, {member("README.TXT", "Read me first.\r\n"), description(),
                                                     member(rar5 ? "DOCS/MANUAL.TXT" : "DOCS\\MANUAL.TXT", "The manual.\r\n")});
            archive.old_comment = old_comment;
            write_bytes(dir / "test.rar", write_rar(archive));
            const std::vector<std::pair<std::string, std::string>> expected = {
                {"README.TXT", "Read me first.\r\n"}, {"FILE_ID.DIZ", text_of(diz_text)}, {"DOCS/MANUAL.TXT", "The manual.\r\n"}};
            for (const auto& [name, text] : expected) {
                if (have_7z) {
                    const command_output out = capture("7z e -so " + quoted((dir / "test.rar").string()) + " " + quoted(name) + " 2>/dev/null");
                    // The status is checked as well as the text, because a tool can print the
                    // right bytes and still report a bad checksum or header through its exit code.
                    EXPECT_EQ(out.status, 0) << "7z on " << name;
                    EXPECT_EQ(text_of(out.out), text) << "7z on " << name;
                }
                if (have_unar) {
                    const command_output out = capture("unar -q -o - " + quoted((dir / "test.rar").string()) + " " + quoted(name) + " 2>/dev/null");
                    EXPECT_EQ(out.status, 0) << "unar on " << name;
                    EXPECT_EQ(text_of(out.out), text) << "unar on " << name;
                }
            }
            // Our reader gets the very file that the tools have just extracted, so a difference
            // here is the reader's and not the writer's.
            EXPECT_EQ(summary(read_description(read_bytes(dir / "test.rar"))), found(diz_text));
        }
    }
}

// --- RAR: which member, and what its flags say

struct rar_case {
    const char* what;
    std::vector<rar_test_member> members;
    std::string expected;
    // Cases run in both generations by default. One is switched off where the case depends on
    // something that the other lacks, such as a backslash as separator or a RAR 4 unpack version.
    bool rar4 = true, rar5 = true;
};

// Applies `change` to an ordinary description and puts a plain member before it, so the reader has
// to pass an intact member before it meets the flag under test.
std::vector<rar_test_member> with_flags(std::function<void(rar_test_member&)> change) {
    rar_test_member diz = description();
    change(diz);
    return {member("README.TXT", "Read me.\r\n"), diz};
}

TEST(rar_description, finds_the_first_root_member_of_that_name_and_follows_its_flags) {
    // The two sizes on either side of the bound: a text of exactly max_description_size bytes is
    // returned whole, and one byte more is refused as too large.
    const byte_vector at_bound(max_description_size, 'x');
    const byte_vector past_bound(max_description_size + 1, 'x');
    // The expected strings are the exact messages, with \x82 as the single byte for an accented e
    // in the DOS code pages. A size is refused on either ground: a claim past the bound is enough,
    // and a claim of 100 bytes does not help a member that holds more. For the old RAR methods the
    // data is plain text merely marked as compressed, so the reason has to come from the version
    // field and not from a failed decoding.
    const std::vector<rar_case> cases = {
        {"after other members", {member("README.TXT", "Read me.\r\n"), description()}, found(diz_text)},
        {"after a member of 2 MiB, which libarchive skips", {member("GAME.DAT", std::string(2u << 20, 'g')), description()}, found(diz_text)},
        {"in lower case", {description(diz_text, "file_id.diz")}, found(diz_text)},
        {"in mixed case", {description(diz_text, "File_Id.Diz")}, found(diz_text)},
        {"only in a subdirectory (RAR 4)", {description(diz_text, "SUB\\FILE_ID.DIZ")}, "absent", true, false},
        {"only in a subdirectory (RAR 5)", {description(diz_text, "sub/FILE_ID.DIZ")}, "absent", false, true},
        {"with a drive", {description(diz_text, "C:FILE_ID.DIZ")}, "absent"},
        {"with a leading separator (RAR 4)", {description(diz_text, "\\FILE_ID.DIZ")}, "absent", true, false},
        {"with a leading separator (RAR 5)", {description(diz_text, "/FILE_ID.DIZ")}, "absent", false, true},
        {"none at all", {member("README.TXT", "Read me.\r\n")}, "absent"},
        {"a directory of that name first", {[] { rar_test_member dir = description({}); dir.directory = true; return dir; }(), description()}, found(diz_text)},
        {"the first of two", {description(bytes_of("first\r\n")), description(bytes_of("second\r\n"))}, "found: first\r\n"},
        {"in a subdirectory and at the root", {description(bytes_of("deep\r\n"), "SUB\\FILE_ID.DIZ"), description()}, found(diz_text), true, false},
        {"empty", {description({})}, "found: "},
        {"of exactly the bound", {description(at_bound)}, found(at_bound)},
        {"with a wrong CRC", with_flags([](rar_test_member& m) { m.wrong_crc = true; }), "unreadable (endommag\x82 (CRC))"},
        {"encrypted", with_flags([](rar_test_member& m) { m.encrypted = true; }), "unreadable (chiffr\x82)"},
        {"claiming more than the bound", with_flags([](rar_test_member& m) { m.stated_size = max_description_size + 1; }), "unreadable (trop grand)"},
        {"holding more than the bound while claiming 100 bytes", {[&] { rar_test_member m = description(past_bound); m.stated_size = 100; return m; }()}, "unreadable (trop grand)"},
        {"compressed, continuing a solid stream (RAR 4)", with_flags([](rar_test_member& m) { m.solid = true; m.method = 3; m.unpack_version = 29; }), "unreadable (RAR solide non pris en charge)", true, false},
        {"stored, continuing a solid stream (RAR 4)", with_flags([](rar_test_member& m) { m.solid = true; }), found(diz_text), true, false},
        {"compressed by RAR 2.9, its data not valid", with_flags([](rar_test_member& m) { m.method = 3; m.unpack_version = 29; }), "unreadable (endommag\x82)", true, false},
        {"compressed by RAR 2.0", with_flags([](rar_test_member& m) { m.method = 3; m.unpack_version = 20; }), "unreadable (m\x82thode RAR 2.0 non prise en charge)", true, false},
        {"compressed by RAR 2.6", with_flags([](rar_test_member& m) { m.method = 3; m.unpack_version = 26; }), "unreadable (m\x82thode RAR 2.0 non prise en charge)", true, false},
        {"compressed by RAR 1.5", with_flags([](rar_test_member& m) { m.method = 5; m.unpack_version = 15; }), "unreadable (m\x82thode RAR 1.5 non prise en charge)", true, false},
        {"compressed by RAR 7", with_flags([](rar_test_member& m) { m.method = 3; m.unpack_version = 1; }), "unreadable (m\x82thode RAR 7 non prise en charge)", false, true},
        {"with a Unicode name", with_flags([](rar_test_member& m) { m.unicode_name = true; }), found(diz_text), true, false},
    };
    for (const rar_case& c : cases) {
        for (bool rar5 : {false, true}) {
            // Each case that is left is written anew in the generation at hand, so the same member
            // list is tested against two quite different header layouts.
            if ((rar5 && !c.rar5) || (!rar5 && !c.rar4)) continue;
            EXPECT_EQ(summary(read_description(write_rar(rar_of(rar5, c.members)))), c.expected) << c.what << ", " << generation_name(rar5);
        }
    }
}

TEST(rar_description, reads_archives_the_way_their_makers_ended_or_commented_them) {
    for (bool rar5 : {false, true}) {
        rar_test_archive archive = rar_of(rar5, {member("README.TXT", "Read me.\r\n"), description()});
        // Without an end block the archive stops right after the description's data. The reader
        // has to accept the end of the bytes as the end of the archive and not report it as a
        // truncation.
        archive.end_block = false;
        EXPECT_EQ(summary(read_description(write_rar(archive))), found(diz_text)) << "no end block, " << generation_name(rar5);
    }
    rar_test_archive commented = rar_of(false, {member("README.TXT", "Read me.\r\n"), description()});
    commented.old_comment = true;
    EXPECT_EQ(summary(read_description(write_rar(commented))), found(diz_text)) << "a comment in the main header";
}

// Encrypted headers hide the names: the archive cannot be read, and no claim is made of a description.
TEST(rar_description, encrypted_headers_make_the_archive_unreadable) {
    // The status differs from that of a single encrypted member: there the name is readable and
    // the description is found but unreadable, here the member list itself is closed, so the
    // verdict falls on the whole archive.
    for (bool rar5 : {false, true}) {
        rar_test_archive archive = rar_of(rar5, {description()});
        archive.encrypted_headers = true;
        EXPECT_EQ(summary(read_description(write_rar(archive))), "archive_damaged (noms chiffr\x82s)") << generation_name(rar5);
    }
}

// Our walk and libarchive (which reads RAR 5's stored members) read from the
// signature our search found, wherever the stub ends.
TEST(rar_description, reads_self_extractors_where_the_makers_put_them) {
    for (bool rar5 : {false, true}) {
        const byte_vector archive = write_rar(rar_of(rar5, {member("README.TXT", std::string(3000, 'r')), description()}));
        // All four offsets are below the 1 MiB limit of the search. The last, 0xC0003, is odd, so
        // a search that steps by two or more bytes from the start would miss it. The 3000 bytes of
        // README in front of the description make a reader that counts offsets from the wrong
        // start go astray before it reaches the member.
        for (std::size_t stub : {std::size_t{0x5000}, std::size_t{98816}, std::size_t{316928}, std::size_t{0xC0003}}) {
            EXPECT_EQ(summary(read_description(behind_stub(archive, stub))), found(diz_text)) << generation_name(rar5) << " at " << stub;
        }
    }
}

TEST(rar_description, a_break_before_the_member_is_archive_damage_and_one_inside_it_leaves_it_unreadable) {
    const std::string first_text(4000, 'A');
    for (bool rar5 : {false, true}) {
        SCOPED_TRACE(generation_name(rar5));
        const byte_vector archive = write_rar(rar_of(rar5, {member("FIRST.TXT", first_text), description()}));
        byte_vector bad_header = archive;
        // Flipping 0x20 turns the F of the stored name into f. The name stays plausible and its
        // length is unchanged, so nothing but the header's CRC can reveal the damage.
        bad_header[offset_of(archive, bytes_of("FIRST.TXT"))] ^= 0x20;
        EXPECT_EQ(read_description(bad_header).status, lookup_status::archive_damaged) << "a header CRC";
        // The cut leaves 100 of the first member's 4000 bytes. The description has not been
        // reached by then, so no statement about it is possible and the archive as a whole counts
        // as damaged.
        const std::size_t first_data = offset_of(archive, bytes_of(first_text));
        EXPECT_EQ(read_description(prefix(archive, first_data + 100)).status, lookup_status::archive_damaged) << "cut in the first member";
        // The last two cuts lie on either side of the point where the data begins. Ten bytes past
        // it the header is complete and the member is known to exist, so the member is unreadable.
        // Three bytes before it the header itself is incomplete, which is again archive damage.
        const std::size_t diz_data = offset_of(archive, diz_text);
        EXPECT_EQ(summary(read_description(prefix(archive, diz_data + 10))), "unreadable (endommag\x82)") << "cut in the description";
        EXPECT_EQ(read_description(prefix(archive, diz_data - 3)).status, lookup_status::archive_damaged) << "cut in its header";
    }
}

TEST(rar_description, a_member_that_holds_256_mib_while_claiming_100_bytes_stops_at_the_bound) {
    constexpr std::uint64_t held = 256ull * 1024 * 1024;
    for (bool rar5 : {false, true}) {
        rar_test_member diz = description({});
        diz.stated_size = 100;
        // The header states 256 MiB of packed data although the member given to the writer is
        // empty. The unpacked size claims 100 bytes, so the two fields contradict each other and
        // the reader must go by what it actually receives.
        diz.packed_size = held;
        rar_test_archive archive = rar_of(rar5, {diz});
        // An end block would be written right after the header and would be read as the member's
        // first bytes. Without it the padding begins exactly where the member's data is expected.
        archive.end_block = false;
        const byte_vector header = write_rar(archive);
        // The 256 MiB after the header are zeros that the source makes up as they are read.
        const padded_source bytes(header, header.size() + held);
        // The size is what makes this case different from the one in the table above: a reader
        // that collected the member first and measured it afterwards would take in 256 MiB before
        // it refused.
        EXPECT_EQ(summary(read_description(bytes)), "unreadable (trop grand)") << generation_name(rar5);
    }
}

// --- 7z, made by 7z

// Files for an archive: name (with '/' for directories) and content.
using file_list = std::vector<std::pair<std::string, byte_vector>>;

// The files go under in/, and the commands change into that directory before they pack. Stored
// names are therefore relative to it, and an archive written to ../ does not become part of its
// own input.
void write_files(const scratch_dir& dir, const file_list& files) {
    for (const auto& [name, content] : files) write_bytes(dir / ("in/" + name), content);
    // 1994-06-07 23:59:58 UTC for every file, so that the member's time is known.
    run(dir.in_here("cd in && find . -type f -exec touch -d '1994-06-07 23:59:58 UTC' {} +"));
}

// Each name comes with a space in front, so the result can be appended directly to the archive's
// name in a command. Quoting keeps a name from being split or expanded by the shell.
std::string names_of(const file_list& files) {
    std::string names;
    for (const auto& file : files) names += " " + quoted(file.first);
    return names;
}

// An archive that `7z a ARGUMENTS` makes of the files, in their order.
byte_vector seven_zip_archive(const file_list& files, const std::string& arguments) {
    scratch_dir dir;
    write_files(dir, files);
    // A failed run is reported with EXPECT and the function goes on, because gtest's ASSERT macros
    // return without a value and cannot be used in a function that returns one.
    EXPECT_EQ(run(dir.in_here("cd in && 7z a -bd -y " + arguments + " ../test.7z" + names_of(files) + " >/dev/null")), 0) << arguments;
    return read_bytes(dir / "test.7z");
}

// The description stands between a member of 3000 bytes and one of 5000, so a reader has both
// something to pass before it and something to leave unread after it.
file_list with_others(const byte_vector& text = diz_text, const std::string& name = "FILE_ID.DIZ") {
    return {{"README.TXT", bytes_of(std::string(3000, 'r'))}, {name, text}, {"GAME.EXE", bytes_of(std::string(5000, 'g'))}};
}

TEST(seven_zip_description, reads_every_method_7z_writes) {
    REQUIRE_PROGRAM("7z");
    // The switches vary four independent things: the compression method, the filter in front of
    // it, solid or separate blocks, and whether the header is itself compressed. The files stay
    // the same, so a failure points to the switch named in the message.
    const std::vector<std::string> methods = {"-m0=Copy", "-m0=LZMA", "-m0=LZMA2", "-m0=PPMd", "-m0=BZip2", "-m0=Deflate",
                                              "-mf=BCJ -m0=LZMA", "-mf=BCJ2", "-mf=Delta:4 -m0=LZMA2", "-ms=on -m0=LZMA2",
                                              "-ms=off -m0=LZMA", "-mhc=off -m0=LZMA"};
    for (const std::string& method : methods) {
        const description_lookup lookup = read_description(seven_zip_archive(with_others(), method));
        EXPECT_EQ(summary(lookup), found(diz_text)) << method;
    }
}

TEST(seven_zip_description, takes_the_root_member_in_any_case_only) {
    REQUIRE_PROGRAM("7z");
    // The third list holds both a nested and a root member. Passing over the nested one must not
    // end the search, and its text must not be returned in place of the root's.
    const std::vector<std::pair<file_list, std::string>> cases = {
        {with_others(diz_text, "file_id.diz"), found(diz_text)},
        {with_others(diz_text, "sub/FILE_ID.DIZ"), "absent"},
        {{{"sub/FILE_ID.DIZ", bytes_of("deep\r\n")}, {"FILE_ID.DIZ", diz_text}}, found(diz_text)},
        {{{"README.TXT", bytes_of("no description\r\n")}}, "absent"},
    };
    for (const auto& [files, expected] : cases) {
        EXPECT_EQ(summary(read_description(seven_zip_archive(files, "-m0=LZMA2"))), expected) << names_of(files);
    }
}

TEST(seven_zip_description, stops_at_the_member_in_a_solid_archive_of_many) {
    REQUIRE_PROGRAM("7z");
    file_list files;
    // Length and letter change with the number: DATA0.TXT is 1000 times a, DATA27.TXT is 1027
    // times b. The 200 members add up to 219,900 bytes, far below the 64 MiB that may be decoded
    // before the description, so that limit plays no part here.
    for (int i = 0; i < 200; ++i) files.push_back({"DATA" + std::to_string(i) + ".TXT", bytes_of(std::string(1000 + i, 'a' + i % 26))});
    files.push_back({"FILE_ID.DIZ", diz_text});
    for (int i = 0; i < 50; ++i) files.push_back({"MORE" + std::to_string(i) + ".TXT", bytes_of(std::string(2000, 'm'))});
    EXPECT_EQ(summary(read_description(seven_zip_archive(files, "-ms=on -m0=LZMA2 -mqs=off"))), found(diz_text));
}

TEST(seven_zip_description, encrypted_data_makes_the_member_unreadable_and_encrypted_names_the_archive) {
    REQUIRE_PROGRAM("7z");
    // A password alone leaves the names readable, so the description is located and its data
    // refused. The Copy variant shows that the refusal comes from the encryption and not from a
    // decoder that stumbles over the data.
    for (const char* arguments : {"-pSECRET -m0=LZMA2", "-pSECRET -m0=Copy"}) {
        EXPECT_EQ(summary(read_description(seven_zip_archive(with_others(), arguments))), "unreadable (chiffr\x82)") << arguments;
    }
    // No reader can tell whether an archive whose names are encrypted holds a description.
    for (const file_list& files : {with_others(), file_list{{"README.TXT", bytes_of("no description\r\n")}}}) {
        EXPECT_EQ(summary(read_description(seven_zip_archive(files, "-pSECRET -mhe=on -m0=LZMA2"))), "archive_damaged (noms chiffr\x82s)")
            << files.size() << " files";
    }
}

// Members encrypted one by one, added without a password beside others: names readable.
TEST(seven_zip_description, an_encrypted_member_that_is_not_the_description_makes_no_claim) {
    REQUIRE_PROGRAM("7z");
    scratch_dir dir;
    write_files(dir, {{"SECRET.TXT", bytes_of("hidden\r\n")}, {"A_SECRET.TXT", bytes_of("hidden too\r\n")},
                      {"OPEN.TXT", bytes_of("open\r\n")}, {"FILE_ID.DIZ", diz_text}});
    // Each call adds one file to an archive that may already exist, which is how encrypted and
    // open members come to stand side by side. The name goes into the command unquoted, so it must
    // not contain spaces or shell characters.
    const auto add = [&](const std::string& archive, const std::string& arguments, const std::string& name) {
        EXPECT_EQ(dir.run("cd in && 7z a -bd -y " + arguments + " ../" + archive + " " + name), 0) << archive << " " << name;
    };
    add("alone.7z", "-pSECRET", "SECRET.TXT");
    add("beside.7z", "-pSECRET", "SECRET.TXT");
    add("beside.7z", "", "OPEN.TXT");
    add("described.7z", "-pSECRET", "A_SECRET.TXT");
    add("described.7z", "", "FILE_ID.DIZ");
    // In the first two archives the names are readable and none is a description, so the answer is
    // a definite absence, although the data of SECRET.TXT cannot be read. In the third an
    // encrypted member must not spoil the reading of an open one.
    EXPECT_EQ(summary(read_description(read_bytes(dir / "alone.7z"))), "absent");
    EXPECT_EQ(summary(read_description(read_bytes(dir / "beside.7z"))), "absent");
    EXPECT_EQ(summary(read_description(read_bytes(dir / "described.7z"))), found(diz_text));
}

TEST(seven_zip_description, a_corrupted_member_fails_its_check) {
    REQUIRE_PROGRAM("7z");
    byte_vector stored = seven_zip_archive(with_others(), "-m0=Copy");
    // With Copy the text lies in the archive as it is, so it can be searched for. The flip turns
    // the second A of STARFALL (0x41) into @ (0x40): the data still reads without trouble, and the
    // stored CRC is what exposes it.
    stored[offset_of(stored, diz_text) + 5] ^= 0x01;
    EXPECT_EQ(summary(read_description(stored)), "unreadable (endommag\x82 (CRC))") << "stored";
    const byte_vector packed = seven_zip_archive({{"FILE_ID.DIZ", bytes_of(std::string(20000, 'z') + text_of(diz_text))}}, "-m0=LZMA");
    byte_vector damaged = packed;
    // Offset 40 is eight bytes behind the 32-byte start header and so within the LZMA data. The
    // status alone is checked, since such damage can surface either in the decoder or in the CRC
    // of its output.
    damaged[40] ^= 0x10;
    EXPECT_EQ(read_description(damaged).status, lookup_status::unreadable) << "LZMA";
    byte_vector bad_header = stored;
    // A 7z keeps its header at the end, and the start header holds a CRC over it. Twenty bytes
    // before the end falls inside that region, so the member list is no longer trustworthy. That
    // outranks the damaged member data which this copy still carries.
    bad_header[bad_header.size() - 20] ^= 0x10;
    EXPECT_EQ(read_description(bad_header).status, lookup_status::archive_damaged) << "its headers";
}

TEST(seven_zip_description, a_gibibyte_of_zeros_stops_at_the_bound) {
    REQUIRE_PROGRAM("7z");
    scratch_dir dir;
    // The zeros come through a pipe, and -si gives the member its name, so no gigabyte file is
    // written to the disk. The packed archive stays small enough to be read into memory whole.
    ASSERT_EQ(run(dir.in_here("head -c 1G /dev/zero | 7z a -bd -si'FILE_ID.DIZ' -m0=LZMA2 -mx1 bomb.7z >/dev/null")), 0);
    EXPECT_EQ(summary(read_description(read_bytes(dir / "bomb.7z"))), "unreadable (trop grand)");
    // The same bomb kept among other members of a solid archive, after a description.
    ASSERT_EQ(run(dir.in_here("printf 'small\\r\\n' > FILE_ID.DIZ && 7z a -bd -ms=on bomb.7z FILE_ID.DIZ >/dev/null")), 0);
    const description_lookup lookup = read_description(read_bytes(dir / "bomb.7z"));
    EXPECT_TRUE(lookup.status == lookup_status::found || lookup.status == lookup_status::unreadable) << summary(lookup);
}

// Passing a member of a solid stream decodes it: a few kilobytes of upload
// must not make a run decode (and hold a window of) hundreds of megabytes.
TEST(seven_zip_description, stops_before_decoding_more_than_64_mib_to_reach_the_member) {
    REQUIRE_PROGRAM("7z");
    scratch_dir dir;
    // 1 MiB and 60 MiB are multiples of 64 KiB, which libarchive 3.6.2 cannot skip in a solid stream.
    for (const char* size : {"1M", "60M", "70M"}) {
        // The old archive is removed first, because 7z's a command would otherwise update the
        // archive of the previous round. A.BIN is rewritten with the new size each time.
        ASSERT_EQ(run(dir.in_here(std::string("rm -f solid.7z && head -c ") + size + " /dev/zero > A.BIN && "
                                  "printf 'after\\r\\n' > FILE_ID.DIZ && 7z a -bd -ms=on -md=128m solid.7z A.BIN FILE_ID.DIZ >/dev/null")), 0);
        const byte_vector archive = read_bytes(dir / "solid.7z");
        // Checks the premise of the test: the archive is below 100,000 bytes even for 70 MiB of
        // content, so a limit on the size of the input could not stand in for the limit on decoded
        // bytes.
        EXPECT_LT(archive.size(), 100000u);
        // The comparison goes through std::string because two char pointers would be compared by
        // address. The expected message is split before coder because c is a hexadecimal digit and
        // would otherwise be read as part of the \x82 escape.
        EXPECT_EQ(summary(read_description(archive)),
                  size != std::string("70M") ? "found: after\r\n" : "unreadable (plus de 64 Mio \x85 d\x82" "coder avant lui)")
            << size;
    }
}

// --- 7z members typed as what 7z does not make of a file: the header unpacked (-mhc=off),
// a member's Unix type set in its attributes (their high 16 bits, with 0x8000) and the CRCs made again.

constexpr std::size_t seven_zip_start_size = 32;

// Overwrites four bytes in place, low byte first, and does not extend the vector, so at + 4 must
// not exceed its size.
void put_le32(byte_vector& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The start header's CRCs made right for the header that ends the archive.
byte_vector with_start_header_for(byte_vector archive, std::size_t header_size) {
    // Expects the header to be the last `header_size` bytes of the archive. Its position is stored
    // relative to the end of the 32-byte start header: an archive of 39 bytes with a header of 7
    // has it at 32, which is written as 0.
    const std::size_t header_at = archive.size() - header_size;
    for (int i = 0; i < 8; ++i) archive[12 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((header_at - seven_zip_start_size) >> (8 * i));
    for (int i = 0; i < 8; ++i) archive[20 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::uint64_t{header_size} >> (8 * i));
    put_le32(archive, 28, codec::crc32_of(archive.data() + header_at, header_size));
    // Has to come last: this CRC covers bytes 12 to 31, which hold the position, the size and the
    // header CRC written just above. Computed earlier, it would no longer match.
    put_le32(archive, 8, codec::crc32_of(archive.data() + 12, 20));
    return archive;
}

// Changes the type of one member, counted from 0, in an archive of `members` files and returns the
// altered copy. The header has to be stored unpacked, or the record searched for does not appear
// in the bytes. The record's size is written as one byte, which in 7z's number format holds values
// up to 127, so the method suits at most 31 members (2 + 4 * 31 = 126).
byte_vector retyped(byte_vector archive, std::size_t member, std::size_t members, std::uint32_t unix_type) {
    // The attributes record ends the files' properties: its id, its size, "all defined", "not external".
    const byte_vector record = {0x15, static_cast<std::uint8_t>(2 + 4 * members), 0x01, 0x00};
    // Takes the last match, because the same four bytes could also occur by chance in the packed
    // data, which lies before the header.
    const auto found = std::find_end(archive.begin(), archive.end(), record.begin(), record.end());
    EXPECT_NE(found, archive.end());
    const std::size_t at = static_cast<std::size_t>(found - archive.begin()) + record.size() + 4 * member;
    // The low 16 bits alone are read. The high half is replaced below, so whatever Unix mode 7z
    // stored there is dropped.
    const std::uint32_t attributes = static_cast<std::uint32_t>(archive[at] | archive[at + 1] << 8);
    // For a link, octal 0120777 is 0xA1FF. With low attributes of 0x20 the value written is
    // 0xA1FF8020, where 0x8000 marks the upper half as a Unix mode.
    put_le32(archive, at, (attributes & 0x7FFF) | 0x8000 | unix_type << 16);
    std::size_t header_size = 0;
    // The header keeps its length, since four bytes were replaced by four others. The size is
    // therefore read back from the start header, and rewriting that header makes both CRCs match
    // again.
    for (int i = 0; i < 8; ++i) header_size |= static_cast<std::size_t>(archive[20 + static_cast<std::size_t>(i)]) << (8 * i);
    return with_start_header_for(archive, header_size);
}

// Every byte libarchive decodes counts against the bound: it decodes a member
// typed as a link inside its header call, and one typed as a directory to pass it.
TEST(seven_zip_description, every_member_before_it_counts_against_the_bound_whatever_its_type) {
    REQUIRE_PROGRAM("7z");
    scratch_dir dir;
    // truncate makes a sparse file of 100 MiB, so the input takes hardly any disk space. -mhc=off
    // leaves the header unpacked, which retyped needs in order to find the attributes.
    ASSERT_EQ(run(dir.in_here("mkdir in && truncate -s 100M in/A.BIN && printf 'after\\r\\n' > in/FILE_ID.DIZ && cd in && "
                              "7z a -bd -ms=on -mhc=off -mx1 ../solid.7z A.BIN FILE_ID.DIZ >/dev/null")), 0);
    const byte_vector archive = read_bytes(dir / "solid.7z");
    EXPECT_LT(archive.size(), 100000u);
    const std::string refused = "unreadable (plus de 64 Mio \x85 d\x82" "coder avant lui)";
    // The unaltered archive is refused first, so that the two retyped copies differ from a known
    // result in the type alone. The types are octal literals, as Unix modes are usually written.
    EXPECT_EQ(summary(read_description(archive)), refused) << "a file";
    EXPECT_EQ(summary(read_description(retyped(archive, 0, 2, 0120777))), refused) << "a link";
    EXPECT_EQ(summary(read_description(retyped(archive, 0, 2, 0040755))), refused) << "a directory";
    // The description itself typed so is none.
    EXPECT_EQ(summary(read_description(retyped(archive, 1, 2, 0040755))), "absent") << "the description a directory";
}

// libarchive holds a 7z's whole header and some 83 bytes a member: past the
// budget a description is unreadable (and the archive said absent without
// one); past the walk's own bounds the archive is.
TEST(seven_zip_description, the_member_list_is_bounded) {
    REQUIRE_PROGRAM("7z");
    scratch_dir dir;
    std::filesystem::create_directories(dir / "many");
    // Adding 1000000000 gives each number ten digits, so each name has 29 characters. 7z stores
    // names as UTF-16 with a terminator, 60 bytes each, which makes about 9 MB of names for
    // 150,000 files. The files are empty, so the member list makes up the bulk of the archive.
    for (int i = 0; i < 150000; ++i) std::ofstream(dir / ("many/member_" + std::to_string(1000000000 + i) + "_of_many.txt"));
    // Both archives come from the same list: without.7z is copied before the description is added,
    // so the two differ in that one member. Only the archive that has a description is refused for
    // its long list.
    ASSERT_EQ(run(dir.in_here("cd many && 7z a -bd ../without.7z . >/dev/null && cp ../without.7z ../with.7z && printf 'listed\\r\\n' > FILE_ID.DIZ && 7z a -bd ../with.7z FILE_ID.DIZ >/dev/null")), 0);
    EXPECT_EQ(summary(read_description(read_bytes(dir / "with.7z"))), "unreadable (liste des membres trop grande)");
    EXPECT_EQ(summary(read_description(read_bytes(dir / "without.7z"))), "absent");
    // More members than the walk reads: a header that says so and no more.
    byte_vector crafted = seven_zip_start(true);
    const byte_vector header = {0x01, 0x05, 0xC6, 0x81, 0x1A, 0x00, 0x00};  // files: 400,001
    // The start header made above describes some other header. with_start_header_for rewrites
    // position, size and both CRCs for these 39 bytes, so the archive passes the checks that come
    // first and is refused for its number of members, one above the limit that the message names.
    crafted.insert(crafted.end(), header.begin(), header.end());
    EXPECT_EQ(summary(read_description(with_start_header_for(crafted, header.size()))), "archive_damaged (plus de 400000 membres)");
}

TEST(rar_description, a_solid_stream_is_not_decoded_for_more_than_64_mib_before_the_member) {
    rar_test_archive archive;
    archive.rar5 = true;
    archive.solid = true;
    rar_test_member big;
    big.name = "A.BIN";
    big.method = 3;
    big.data = byte_vector(1000, 0);
    // The member holds 1000 bytes and claims 70 MiB unpacked. The refusal therefore has to rest on
    // the stated size and come before any decoding, since the data is no valid compressed stream.
    big.stated_size = 70ull << 20;
    rar_test_member description;
    description.name = "FILE_ID.DIZ";
    description.method = 3;
    // Marks the description as continuing the stream that A.BIN began, which is what makes the 70
    // MiB count: they would have to be decoded first.
    description.solid = true;
    description.data = bytes_of("text\r\n");
    archive.members = {big, description};
    EXPECT_EQ(summary(read_description(write_rar(archive))), "unreadable (plus de 64 Mio \x85 d\x82" "coder avant lui)");
    // The same member starting a stream of its own decodes nothing before it.
    archive.members[1].solid = false;
    // Checks merely that the limit is not the reason given. The description's data is plain text
    // marked as compressed, so a successful read is not to be expected here either.
    EXPECT_NE(summary(read_description(write_rar(archive))), "unreadable (plus de 64 Mio \x85 d\x82" "coder avant lui)");
}

TEST(seven_zip_description, reads_the_archive_behind_a_self_extractor_stub) {
    REQUIRE_PROGRAM("7z");
    const byte_vector archive = seven_zip_archive(with_others(), "-m0=LZMA2");
    // The offsets go from 4096 to 786432 and include the odd 0x3F123, so the test covers both
    // aligned and unaligned starts. Detection and reading are checked separately, because finding
    // the signature does not yet show that the archive is read from that place.
    for (std::size_t stub : {std::size_t{0x1000}, std::size_t{0x27000}, std::size_t{0x3F123}, std::size_t{0xC0000}}) {
        const byte_vector sfx = behind_stub(archive, stub);
        const memory_source bytes(sfx);
        EXPECT_TRUE(seven_zip::is_seven_zip_archive(bytes, formats::archive_search::anywhere)) << stub;
        EXPECT_EQ(summary(read_description(sfx)), found(diz_text)) << stub;
    }
}

// Debian's 7z writes its self-extractor with p7zip's ELF module (7zCon.sfx), the archive at 498,192 bytes.
TEST(seven_zip_description, reads_the_self_extractor_debians_7z_makes) {
    REQUIRE_PROGRAM("7z");
    scratch_dir dir;
    write_files(dir, with_others());
    // Any failure of this command counts as a missing extractor module and skips the test, because
    // plain 7z archives are already covered by the tests above.
    if (run(dir.in_here("cd in && 7z a -bd -sfx ../test.exe README.TXT FILE_ID.DIZ >/dev/null 2>&1")) != 0) {
        GTEST_SKIP() << "7z has no self-extractor module (p7zip-full's 7zCon.sfx)";
    }
    const byte_vector elf = read_bytes(dir / "test.exe");
    const std::size_t offset = offset_of(elf, bytes_of(std::string("7z\xBC\xAF\x27\x1C", 6)));
    RecordProperty("archive_offset", std::to_string(offset));
    // 0x60000 is 393,216. Asserting that the archive lies beyond it keeps the test meaningful:
    // with a smaller module libarchive could find the archive unaided, and our own search would go
    // untested.
    EXPECT_GT(offset, 0x60000u) << "past libarchive's own search";
    EXPECT_EQ(summary(read_description(elf)), found(diz_text)) << "the archive at " << offset;
}

// --- CAB, made by gcab

// gcab keeps the files' times as local time: here UTC.
byte_vector cab_archive(const file_list& files, const std::string& arguments) {
    scratch_dir dir;
    write_files(dir, files);
    EXPECT_EQ(run(dir.in_here("cd in && TZ=UTC gcab -c " + arguments + " ../test.cab" + names_of(files) + " >/dev/null")), 0) << arguments;
    return read_bytes(dir / "test.cab");
}

TEST(cab_description, reads_stored_and_mszip_members_at_the_root) {
    REQUIRE_PROGRAM("gcab");
    // Without a switch gcab stores the files, and with -z it compresses them with MSZIP. The same
    // three name cases run for both.
    for (const char* arguments : {"", "-z"}) {
        const description_lookup lookup = read_description(cab_archive(with_others(), arguments));
        EXPECT_EQ(summary(lookup), found(diz_text)) << arguments;
        EXPECT_EQ(summary(read_description(cab_archive(with_others(diz_text, "file_id.diz"), arguments))), found(diz_text)) << arguments;
        EXPECT_EQ(summary(read_description(cab_archive(with_others(diz_text, "sub/FILE_ID.DIZ"), arguments))), "absent") << arguments;
    }
}

// The one data block holds the member and others after it: libarchive alone
// would check its checksum only past the member. The block's length is not a
// multiple of four, and its last bytes differ, so that the checksum's tail counts.
TEST(cab_description, a_corrupted_data_block_fails_its_checksum) {
    REQUIRE_PROGRAM("gcab");
    file_list files = with_others();
    std::size_t total = 0;
    for (const auto& file : files) total += file.second.size();
    // Brings the total to 3 modulo 4 whatever it was, and the seven bytes added next make it 2.
    // With the present files, 3000 + 54 + 5000 = 8054 leaves 2, so one g is added for 8055, and
    // the seven bytes give 8062, which leaves 2 again.
    files.back().second.resize(files.back().second.size() + (7 - total % 4) % 4, 'g');
    files.back().second.insert(files.back().second.end(), {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07});
    for (const char* arguments : {"", "-z"}) {
        // The intact archive is read first, which shows that the failure below comes from the
        // flipped bit and not from the unusual length.
        EXPECT_EQ(summary(read_description(cab_archive(files, arguments))), found(diz_text)) << arguments << ", intact";
        byte_vector archive = cab_archive(files, arguments);
        // In a stored cabinet the text can be found and one of its letters changed. Compressed, it
        // is not there to search for, so the flip goes 30 bytes before the end, where the packed
        // data of the block lies.
        const std::size_t data_at = std::string(arguments).empty() ? offset_of(archive, diz_text) + 3 : archive.size() - 30;
        archive[data_at] ^= 0x01;
        EXPECT_EQ(summary(read_description(archive)), "unreadable (endommag\x82 (CRC))") << arguments;
    }
}

// --- Real RAR archives, decoded as 7z decodes them

// What a reference reader made of one member: its bytes, or nothing when it failed.
std::optional<byte_vector> unar_member(const std::filesystem::path& archive, const std::string& name) {
    scratch_dir out;
    if (run("unar -q -D -f -o " + quoted(out.path().string()) + " " + quoted(archive.string()) + " " + quoted(name) + " >/dev/null 2>&1") != 0) {
        return std::nullopt;
    }
    // An exit status of 0 does not prove that the member was written. If no file of that name
    // exists, the result is nothing, so it counts as unable to decode and not as a disagreement.
    if (!std::filesystem::is_regular_file(out / name)) return std::nullopt;
    return read_bytes(out / name);
}

std::optional<byte_vector> seven_zip_member(const std::filesystem::path& archive, const std::string& name) {
    // The double dash ends 7z's switches, so an archive or member whose name begins with a hyphen
    // is not taken for an option.
    const command_output out = capture("7z e -so -- " + quoted(archive.string()) + " " + quoted(name) + " 2>/dev/null");
    if (out.status != 0) return std::nullopt;
    return out.out;
}

// unar decodes most RAR methods (not every RAR 5 archive: it fails on solid
// ones); Debian's 7z lists RAR archives but decodes none of their compressed
// members. Each member that we decode must come out of every reference that
// decodes it byte for byte the same.
TEST(libarchive_realdata, decodes_every_member_of_the_real_rar_archives_as_unar_and_7z_do) {
    const std::filesystem::path folder = realdata("formats/rar");
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << folder << " is not there";
    const bool have_unar = tool_available("unar");
    const bool have_7z = tool_available("7z");
    if (!have_unar && !have_7z) GTEST_SKIP() << "neither unar nor 7z is installed";
    int verified = 0;
    int decoded = 0;
    // Whatever the folder contains has to be recognised as a RAR archive, so any other file placed
    // there fails the test.
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        const byte_vector archive = read_bytes(file.path());
        const memory_source bytes(archive);
        EXPECT_TRUE(rar::is_rar_archive(bytes, formats::archive_search::anywhere)) << file.path();
        const formats::member_decoding decoding = decode_every_libarchive_member(bytes, 256u << 20);
        for (const formats::decoded_member& member : decoding.members) {
            // Members that we cannot decode are passed over and not counted as errors. The totals
            // at the end keep this from hiding a reader that fails on nearly everything.
            if (member.result.status != lookup_status::found || member.name.empty()) continue;
            ++decoded;
            const std::string where = file.path().filename().string() + ": " + member.name;
            bool agreed = false;
            // Both readers are run while this list is built, before the first comparison. A tool
            // that is not installed is entered as nothing, the same as one that failed on the
            // member, and the loop skips it.
            for (const auto& [reader, output] : {std::make_pair("unar", have_unar ? unar_member(file.path(), member.name) : std::nullopt),
                                                 std::make_pair("7z", have_7z ? seven_zip_member(file.path(), member.name) : std::nullopt)}) {
                if (!output) continue;
                EXPECT_TRUE(*output == member.result.text) << where << ": " << reader << " gave " << output->size() << " bytes, we "
                                                           << member.result.text.size();
                agreed = true;
            }
            // Counts a member once even when both tools produced it, so `verified` cannot exceed
            // `decoded`.
            verified += agreed ? 1 : 0;
        }
    }
    RecordProperty("members_decoded", decoded);
    RecordProperty("members_verified_by_a_reference", verified);
    // Guards against a test that passes because it compared nothing: an empty folder gives 0
    // decoded members and fails here. More than three quarters must have been confirmed; with 51
    // decoded, 51 * 3 / 4 is 38 in whole numbers, so at least 39.
    EXPECT_GT(decoded, 50);
    EXPECT_GT(verified, decoded * 3 / 4);
}

// libarchive's own check of a compressed member: a flipped bit in the packed data is an error.
TEST(libarchive_realdata, a_corrupted_compressed_member_of_a_real_archive_is_refused) {
    for (const char* name : {"rar_compress_normal.rar", "rar5_compressed.rar", "rar5_solid.rar"}) {
        const std::filesystem::path path = realdata(std::string("formats/rar/") + name);
        if (!std::filesystem::exists(path)) {
            // Ends the whole test and not just this round, so one missing file also leaves the
            // names after it unchecked.
            GTEST_SKIP() << path << " is not there";
        }
        const byte_vector archive = read_bytes(path);
        const memory_source whole(archive);
        const formats::member_decoding intact = decode_every_libarchive_member(whole, 256u << 20);
        // An ASSERT and not an EXPECT, because calling front() on an empty vector is undefined.
        // The undamaged file must also decode, or the refusal below would prove nothing.
        ASSERT_FALSE(intact.members.empty()) << name;
        ASSERT_EQ(intact.members.front().result.status, lookup_status::found) << name;
        // The last tenth of the file is packed data of the last member, far from any header.
        byte_vector damaged = archive;
        damaged[damaged.size() * 9 / 10] ^= 0x04;
        const memory_source bytes(damaged);
        const formats::member_decoding decoding = decode_every_libarchive_member(bytes, 256u << 20);
        ASSERT_FALSE(decoding.members.empty()) << name;
        // The damage lies in the last member, so the last result is the one examined. Members
        // before it may still decode and are not judged.
        EXPECT_EQ(decoding.members.back().result.status, lookup_status::unreadable) << name << ": " << summary(decoding.members.back().result);
    }
}

TEST(libarchive_realdata, reads_the_real_self_extractors) {
    for (const char* name : {"rar_sfx.exe", "rar5_sfx.exe"}) {
        const std::filesystem::path path = realdata(std::string("formats/rar/") + name);
        if (!std::filesystem::exists(path)) {
            GTEST_SKIP() << path << " is not there";
        }
        const byte_vector archive = read_bytes(path);
        const memory_source bytes(archive);
        EXPECT_TRUE(rar::is_rar_archive(bytes, formats::archive_search::anywhere)) << name;
        // Calls the decoder directly, since read_description would say nothing about members with
        // other names. The bound is that of a description, so the first member has to fit within
        // it to count as found.
        const formats::member_decoding decoding = decode_every_libarchive_member(bytes, max_description_size);
        EXPECT_TRUE(decoding.complete) << name << ": " << decoding.reason;
        ASSERT_FALSE(decoding.members.empty()) << name;
        EXPECT_EQ(decoding.members.front().result.status, lookup_status::found) << name;
        // These extractors hold no description. The definite absence shows that the walk went
        // through the member list behind the stub and did not give up as if the archive were
        // damaged.
        EXPECT_EQ(summary(read_description(archive)), "absent") << name;
    }
}

TEST(libarchive_realdata, encrypted_headers_and_damage_in_the_real_archives) {
    // The third archive sets the boundary: its members are encrypted but its names are readable,
    // so a missing description can be stated. The first two hide the names as well and count as
    // damaged.
    const std::vector<std::pair<std::string, lookup_status>> cases = {
        {"rar_encryption_header.rar", lookup_status::archive_damaged},
        {"rar5_encrypted_filenames.rar", lookup_status::archive_damaged},
        {"rar4_encrypted.rar", lookup_status::absent},
        {"rar_invalid1.rar", lookup_status::archive_damaged},
    };
    for (const auto& [name, expected] : cases) {
        const std::filesystem::path path = realdata("formats/rar/" + name);
        if (!std::filesystem::exists(path)) {
            GTEST_SKIP() << path << " is not there";
        }
        const description_lookup lookup = read_description(read_bytes(path));
        EXPECT_EQ(lookup.status, expected) << name << ": " << summary(lookup);
        // The name alone would also select rar4_encrypted.rar, which is expected to be absent and
        // has no such reason, so the expected status is part of the condition. For
        // rar_invalid1.rar the status is enough.
        if (name.find("encrypt") != std::string::npos && expected == lookup_status::archive_damaged) {
            EXPECT_EQ(lookup.reason, "noms chiffr\x82s") << name;
        }
    }
}

// --- Truncation: every twentieth of the length ends, and finds the member only whole

void expect_truncations_end(const byte_vector& archive, const std::string& what) {
    // The uncut result is the reference and need not be a success: several archives passed in hold
    // no description or are damaged. A cut version may end in any status, but if it reports a
    // text, that text must be the whole one.
    const description_lookup whole = read_description(archive);
    for (int twentieth = 1; twentieth < 20; ++twentieth) {
        // Multiplying before dividing keeps the steps even: 1000 bytes give cuts at 50, 100 and so
        // on up to 950. The full length is not among them.
        const description_lookup cut = read_description(prefix(archive, archive.size() * twentieth / 20));
        if (cut.status == lookup_status::found) {
            EXPECT_EQ(cut.text, whole.text) << what << " at " << twentieth << "/20";
        }
    }
}

TEST(libarchive_hostile, truncated_archives_end_at_every_twentieth_of_their_length) {
    for (bool rar5 : {false, true}) {
        // The description stands between two members of 3000 bytes, so cuts fall before it and
        // after it. A late cut may therefore still find the text, and then it must be complete.
        expect_truncations_end(write_rar(rar_of(rar5, {member("README.TXT", std::string(3000, 'r')), description(),
                                                        member("MORE.TXT", std::string(3000, 'm'))})),
                               generation_name(rar5));
    }
    // Here a missing tool leaves out its own part and does not skip the test, because the archives
    // from the RAR writer need no outside program.
    if (tool_available("7z")) {
        for (const char* method : {"-m0=LZMA2 -ms=on", "-m0=PPMd", "-m0=BZip2", "-mhc=off -m0=Copy"}) {
            expect_truncations_end(seven_zip_archive(with_others(), method), method);
        }
    }
    if (tool_available("gcab")) expect_truncations_end(cab_archive(with_others(), "-z"), "CAB");
    const std::filesystem::path folder = realdata("formats/rar");
    if (std::filesystem::is_directory(folder)) {
        for (const auto& file : std::filesystem::directory_iterator(folder)) expect_truncations_end(read_bytes(file.path()), file.path().string());
    }
}

}  // namespace
