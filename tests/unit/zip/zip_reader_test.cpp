/*
 * Builds small archives in memory with fixture_writer, writes them to a file, and compares what
 * zip::read_zip_archive reports with the places the writer noted for each part. The damage tests
 * use those same places to change a field or a few bytes, then compare the refusal reason byte for
 * byte. Reading goes from an input_file through zip::archive_bytes to the reader, so the file has
 * to be open before the view is used. zip::check_local_headers is a second step: it needs an
 * archive that was already read, and compares its members with their local headers.
 */
#include "zip_reader.h"

#include <gtest/gtest.h>

#include "crc32_reference.h"
#include "temp_dir.h"
#include "zip_fixture.h"

using namespace zip::format;

namespace {

class ZipReaderTest : public temp_dir_test {
protected:
    // Reads the bytes as an archive; the reason in `reason` when they are refused.
    std::optional<zip::zip_archive> read(const std::string& bytes, std::string* reason = nullptr) {
        // The same file name serves each call, so a test that reads several archives does so one
        // after another.
        write_file("A.ZIP", bytes);
        input_file file;
        // open gives something that tests false when it succeeds, hence EXPECT_FALSE.
        EXPECT_FALSE(file.open("A.ZIP"));
        zip::archive_bytes view(file);
        zip::archive_reading reading = zip::read_zip_archive(view);
        if (reason != nullptr) *reason = reading.reason.bytes();
        // The file and the view end with this function, so callers work with the zip_archive
        // alone. A test that needs bytes again opens the file itself.
        return reading.archive;
    }

    // What zip::check_local_headers says of the bytes, read as an archive.
    std::string local_damage(const std::string& bytes, const std::function<bool(const zip::zip_member&)>& skip) {
        write_file("A.ZIP", bytes);
        input_file file;
        EXPECT_FALSE(file.open("A.ZIP"));
        zip::archive_bytes view(file);
        zip::archive_reading reading = zip::read_zip_archive(view);
        // The prefix keeps a refusal by the reader apart from a complaint about local headers. An
        // empty result means that both steps found nothing wrong.
        if (!reading.archive) return "not read: " + reading.reason.bytes();
        return zip::check_local_headers(view, *reading.archive, skip).bytes();
    }

    static fixture_archive three_members() {
        // The method is only recorded; the data is stored as given, so size and compressed size
        // are equal. With no prefix, comment or extra fields the local headers start at 0, 340 and
        // 396, the directory at 504 and the end record at 671, and the archive is 693 bytes long.
        // The examples below use these numbers.
        fixture_archive archive;
        archive.members = {{"README.TXT", std::string(300, 'r'), 8, 0x0002},
                           {"FILE_ID.DIZ", "A description\r\n", 6, 0x0806},
                           {"LAST.BIN", std::string(70, '\x90'), 0, 0}};
        return archive;
    }
};

std::vector<std::string> names_of(const zip::zip_archive& archive) {
    std::vector<std::string> names;
    // Names come in the order of the reader's member list, so comparing them checks order and
    // count as well.
    for (const zip::zip_member& member : archive.members) names.push_back(member.name);
    return names;
}

TEST_F(ZipReaderTest, ReadsEveryRecordFromTheFirstToTheLast) {
    fixture_archive source = three_members();
    source.comment = "the comment";
    fixture_bytes made = fixture_writer::build(source);
    std::optional<zip::zip_archive> archive = read(made.bytes);
    ASSERT_TRUE(archive);
    ASSERT_EQ(names_of(*archive), (std::vector<std::string>{"README.TXT", "FILE_ID.DIZ", "LAST.BIN"}));
    for (std::size_t i = 0; i < 3; ++i) {
        const zip::zip_member& member = archive->members[i];
        SCOPED_TRACE(member.name);
        EXPECT_EQ(member.local_offset, made.locals[i]);
        EXPECT_EQ(member.record_offset, made.records[i]);
        EXPECT_EQ(member.method, source.members[i].method);
        EXPECT_EQ(member.flags, source.members[i].flags);
        EXPECT_EQ(member.size, source.members[i].data.size());
        EXPECT_EQ(member.compressed_size, source.members[i].data.size());
        EXPECT_EQ(member.version_made_by, 0x031E);
        EXPECT_EQ(member.external_attributes, 0x81A40000u);
        EXPECT_EQ(member.dos_date, 0x1CA6);
        // A member's span runs to the next local header, or to the directory for the last one:
        // 340, 396 and 504 here.
        EXPECT_EQ(member.span_end, i + 1 < 3 ? made.locals[i + 1] : made.directory);
    }
    EXPECT_EQ(archive->members[1].crc32, crc32_reference(reinterpret_cast<const std::uint8_t*>("A description\r\n"), 15));
    // The last central record must end exactly where the end record starts: 617 + 54 = 671.
    EXPECT_EQ(archive->members[2].record_offset + archive->members[2].record_length, made.end);
    EXPECT_EQ(archive->shift, 0u);
    EXPECT_EQ(archive->first_member, 0u);
    EXPECT_EQ(archive->directory_offset, made.directory);
    EXPECT_EQ(archive->directory_size, made.end - made.directory);
    EXPECT_EQ(archive->end_offset, made.end);
    EXPECT_EQ(archive->comment_length, 11);
    // after_end lies past the 22-byte end record and its 11-byte comment, 671 + 22 + 11 = 704,
    // which is the whole file here.
    EXPECT_EQ(archive->after_end(), made.bytes.size());
    EXPECT_FALSE(archive->zip64);
    EXPECT_TRUE(named_as_description(archive->members[1]));
    EXPECT_FALSE(named_as_description(archive->members[0]));
}

TEST_F(ZipReaderTest, ReadsAnEmptyArchive) {
    // An archive without members is just the 22-byte end record, so the directory and the end
    // record are both at 0.
    std::optional<zip::zip_archive> archive = read(fixture_writer::build({}).bytes);
    ASSERT_TRUE(archive);
    EXPECT_TRUE(archive->members.empty());
    EXPECT_EQ(archive->first_member, 0u);
    EXPECT_EQ(archive->directory_offset, 0u);
    EXPECT_EQ(archive->end_offset, 0u);
}

TEST_F(ZipReaderTest, ReadsZip64EndRecordsAndExtraFields) {
    for (bool adjusted : {true, false}) {
        SCOPED_TRACE(adjusted ? "offsets count the prefix" : "offsets do not count the prefix");
        fixture_archive source = three_members();
        source.prefix = "MZ a stub before the archive";
        source.adjusted = adjusted;
        source.zip64_end = true;
        // Each central record then holds 0xFFFFFFFF for both sizes and the offset, and the true
        // values can come only from the extra field.
        for (fixture_member& member : source.members) member.zip64_extra = true;
        fixture_bytes made = fixture_writer::build(source);
        std::optional<zip::zip_archive> archive = read(made.bytes);
        ASSERT_TRUE(archive);
        EXPECT_TRUE(archive->zip64);
        // The shift is what must be added to a stated offset to get a place in the file: 28, the
        // length of the stub, when the offsets leave it out.
        EXPECT_EQ(archive->shift, adjusted ? 0u : source.prefix.size());
        // 76 is the 56-byte ZIP64 end record plus its 20-byte locator, which stand directly before
        // the plain end record.
        EXPECT_EQ(archive->zip64_end_offset, made.end - 76);
        EXPECT_EQ(archive->directory_offset, made.directory);
        ASSERT_EQ(archive->members.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const zip::zip_member& member = archive->members[i];
            EXPECT_EQ(member.local_offset, made.locals[i]);
            EXPECT_EQ(member.size, source.members[i].data.size());
            EXPECT_EQ(member.compressed_size, source.members[i].data.size());
            // The field named is the offset itself: size and compressed size come before it.
            EXPECT_EQ(member.zip64_offset_field, central::size + member.name.size() + extra::header_size + 2 * extra::zip64_value_size);
            // zip64_offset_field counts from the start of the central record: for README.TXT it is
            // 46 + 10 + 4 + 16 = 76. The loop reads the eight bytes there from the highest down,
            // since they are stored low byte first.
            std::uint64_t stated = 0;
            for (int b = 7; b >= 0; --b) {
                stated = stated << 8 | static_cast<std::uint8_t>(made.bytes[member.record_offset +
                                                                              member.zip64_offset_field + b]);
            }
            // The field holds the offset as written, while local_offset has the shift already
            // added, so the two differ by the shift when the prefix is not counted.
            EXPECT_EQ(stated + archive->shift, made.locals[i]);
        }
    }
}

TEST_F(ZipReaderTest, CountsTheDataBeforeTheArchiveEitherWay) {
    for (bool adjusted : {true, false}) {
        SCOPED_TRACE(adjusted ? "offsets count the prefix" : "offsets do not count the prefix");
        fixture_archive source = three_members();
        source.prefix = std::string(5000, 'S');
        source.adjusted = adjusted;
        fixture_bytes made = fixture_writer::build(source);
        std::optional<zip::zip_archive> archive = read(made.bytes);
        ASSERT_TRUE(archive);
        // Only the shift tells the two forms apart; first_member and the local offsets are places
        // in the file and come out the same.
        EXPECT_EQ(archive->shift, adjusted ? 0u : 5000u);
        EXPECT_EQ(archive->first_member, 5000u);
        EXPECT_EQ(archive->members[0].local_offset, 5000u);
        EXPECT_EQ(archive->members[2].local_offset, made.locals[2]);
    }
}

TEST_F(ZipReaderTest, AnEndRecordInsideTheCommentIsNotTheArchives) {
    fixture_archive inner;
    inner.members = {{"FILE_ID.DIZ", "inner"}, {"INNER.TXT", "inner member"}};
    fixture_archive outer = three_members();
    // The comment is a complete archive whose end record finishes exactly at the end of the file,
    // so a search from the back meets it before the outer one. The outer end record must still
    // win, as its comment length also reaches the end of the file.
    outer.comment = fixture_writer::build(inner).bytes;
    fixture_bytes made = fixture_writer::build(outer);
    std::optional<zip::zip_archive> archive = read(made.bytes);
    ASSERT_TRUE(archive);
    EXPECT_EQ(names_of(*archive), (std::vector<std::string>{"README.TXT", "FILE_ID.DIZ", "LAST.BIN"}));
    EXPECT_EQ(archive->end_offset, made.end);
    EXPECT_EQ(archive->comment_length, outer.comment.size());
    // The inner archive alone is read as itself.
    std::optional<zip::zip_archive> alone = read(outer.comment);
    ASSERT_TRUE(alone);
    EXPECT_EQ(names_of(*alone), (std::vector<std::string>{"FILE_ID.DIZ", "INNER.TXT"}));
}

TEST_F(ZipReaderTest, LongCommentsAreLookedThroughWhole) {
    // The last 8 KiB tell a plain archive; a comment longer than that, or one
    // that holds end records, sends the reader through the whole 64 KiB.
    fixture_archive inner;
    inner.members = {{"FILE_ID.DIZ", "inner"}, {"INNER.TXT", "inner member"}};
    const std::string inner_bytes = fixture_writer::build(inner).bytes;
    fixture_archive plain = three_members();
    // These 22 bytes still state the true directory, offset 504 and size 167, because a comment
    // does not move what is before it. What gives the copy away is its place: the directory does
    // not end where the copy starts.
    const std::string own_end = fixture_writer::build(plain).bytes.substr(fixture_writer::build(plain).end);
    // 20,000 bytes are well past the 8 KiB of the first look. The last comment fills the 16-bit
    // length field to its maximum, with 65,304 filler bytes before the 231 of the inner archive.
    const std::string comments[] = {
        std::string(20000, 'c'),                                // plain, longer than the first look
        std::string(20000, 'c') + inner_bytes,                  // an archive at the comment's end
        inner_bytes + std::string(20000, 'c'),                  // an archive at its start
        std::string(20000, 'c') + own_end,                      // a copy of the archive's own end record
        std::string(65535 - inner_bytes.size(), 'c') + inner_bytes,  // the longest comment there is
    };
    for (const std::string& comment : comments) {
        fixture_archive outer = three_members();
        outer.comment = comment;
        fixture_bytes made = fixture_writer::build(outer);
        std::optional<zip::zip_archive> archive = read(made.bytes);
        // The comment's size is printed to tell which case failed.
        ASSERT_TRUE(archive) << comment.size();
        EXPECT_EQ(names_of(*archive), (std::vector<std::string>{"README.TXT", "FILE_ID.DIZ", "LAST.BIN"}));
        EXPECT_EQ(archive->end_offset, made.end);
        EXPECT_EQ(archive->comment_length, comment.size());
    }
}

TEST_F(ZipReaderTest, KeepsTrackOfTheBytesAfterTheEndRecord) {
    fixture_archive source = three_members();
    source.comment = "comment";
    source.trailing = "bytes after the archive";
    fixture_bytes made = fixture_writer::build(source);
    std::optional<zip::zip_archive> archive = read(made.bytes);
    ASSERT_TRUE(archive);
    // The comment belongs to the archive and the trailing bytes do not: 671 + 22 + 7 = 700, with
    // 23 bytes left over.
    EXPECT_EQ(archive->after_end(), made.bytes.size() - source.trailing.size());
    EXPECT_EQ(archive->members.size(), 3u);
}

TEST_F(ZipReaderTest, ReadsTheLocalHeadersOwnLengths) {
    fixture_archive source = three_members();
    // The length is given because the string holds zero bytes; without it the string would stop
    // after three. The writer puts this field in the local header alone, so the data's start
    // cannot be worked out from the central record.
    source.members[1].local_extra = std::string("\x55\x54\x05\x00\x01\x00\x00\x00\x00", 9);
    source.members[1].descriptor = true;
    fixture_bytes made = fixture_writer::build(source);
    std::optional<zip::zip_archive> archive = read(made.bytes);
    ASSERT_TRUE(archive);
    message_text reason;
    // read has closed its file, so the bytes are written and opened again for read_local_header.
    write_file("A.ZIP", made.bytes);
    input_file file;
    ASSERT_FALSE(file.open("A.ZIP"));
    zip::archive_bytes bytes(file);
    std::optional<zip::member_data> place = zip::read_local_header(bytes, archive->members[1], reason);
    ASSERT_TRUE(place) << reason.bytes();
    // 340 + 30 + 11 + 9 = 390: the header, the name and the extra field come before the data.
    EXPECT_EQ(place->data_offset, made.locals[1] + local::size + 11 + 9);
    EXPECT_EQ(archive->members[1].span_end - place->data_offset, 15u + 16u);  // the data, then its descriptor
}

struct refusal_case {
    const char* label;
    // A plain function pointer, so the lambdas in the table cannot capture anything and must find
    // their places through `made`.
    void (*damage)(fixture_bytes& made);
    const char* reason;
};

TEST_F(ZipReaderTest, RefusesWhatDoesNotHoldTogether) {
    // Most entries break one relation and keep the others, so that the reason expected is the one
    // reached. Taking 200 bytes out of the members, for instance, moves the directory from 504 to
    // 304 while the end record still says 504.
    const refusal_case cases[] = {
        {"truncated end record", [](fixture_bytes& m) { m.bytes.resize(m.bytes.size() - 10); }, "pas une archive ZIP"},
        // An end record that ends the file, its directory not where it says: a damaged archive.
        {"truncated in the members", [](fixture_bytes& m) { m.bytes.erase(100, 200); }, "r\x82pertoire central endommag\x82"},
        {"no bytes at all", [](fixture_bytes& m) { m.bytes.clear(); }, "pas une archive ZIP"},
        {"more entries than records", [](fixture_bytes& m) {
             // Both counts are raised together; if they differed, the archive would be refused as
             // one on several disks instead.
             fixture_writer::patch(m.bytes, m.end + end::disk_entries, 4, 2);
             fixture_writer::patch(m.bytes, m.end + end::entries, 4, 2);
         }, "r\x82pertoire central plus court que ses enregistrements"},
        {"fewer entries than records", [](fixture_bytes& m) {
             // With both counts at 2 the third record, 54 bytes long, is left over in the
             // directory.
             fixture_writer::patch(m.bytes, m.end + end::disk_entries, 2, 2);
             fixture_writer::patch(m.bytes, m.end + end::entries, 2, 2);
         }, "r\x82pertoire central plus long que ses enregistrements"},
        {"entries of the disk and in all disagree", [](fixture_bytes& m) {
             fixture_writer::patch(m.bytes, m.end + end::disk_entries, 2, 2);
         }, "archive sur plusieurs disques"},
        {"directory size too small", [](fixture_bytes& m) {
             // Offset and size change together, 505 + 166 = 671, so the directory still ends at
             // the end record. What fails is its start, one byte into the first record's
             // signature.
             fixture_writer::patch(m.bytes, m.end + end::directory_size, m.end - m.directory - 1, 4);
             fixture_writer::patch(m.bytes, m.end + end::directory_offset, m.directory + 1, 4);
         }, "r\x82pertoire central endommag\x82"},
        {"directory size too large", [](fixture_bytes& m) {
             // The 20 bytes go between the directory and the end record, which moves to 691.
             // locator::size serves here as that same 20, to find the moved record, and the
             // directory size becomes 187 so that it covers the filler.
             m.bytes.insert(m.end, 20, 'j');
             fixture_writer::patch(m.bytes, m.end + locator::size + end::directory_size, m.end - m.directory + 20, 4);
         }, "r\x82pertoire central plus long que ses enregistrements"},
        {"directory offset beyond where it is", [](fixture_bytes& m) {
             // Offset 505 with the size of 167 gives 672, past the end record at 671. Data before
             // the archive can only make the true place larger than the stated one, so no shift
             // explains this.
             fixture_writer::patch(m.bytes, m.end + end::directory_offset, m.directory + 1, 4);
         }, "r\x82pertoire central endommag\x82"},
        {"overlapping members", [](fixture_bytes& m) {
             // Offset 10 lies inside README.TXT, which takes up 0 to 340.
             fixture_writer::patch(m.bytes, m.records[1] + central::local_offset, m.locals[0] + 10, 4);
         }, "membres qui se chevauchent"},
        {"two members at one offset", [](fixture_bytes& m) {
             fixture_writer::patch(m.bytes, m.records[2] + central::local_offset, m.locals[1], 4);
         }, "membres qui se chevauchent"},
        {"a member's data running into the directory", [](fixture_bytes& m) {
             // LAST.BIN starts at 396, so 5000 bytes of data would run far beyond the directory at
             // 504.
             fixture_writer::patch(m.bytes, m.records[2] + central::compressed_size, 5000, 4);
         }, "membres qui se chevauchent"},
        {"an offset past the directory", [](fixture_bytes& m) {
             fixture_writer::patch(m.bytes, m.records[2] + central::local_offset, m.end - 10, 4);
         }, "membre plac\x82 apr\x8As le r\x82pertoire central"},
        {"an offset out of the file", [](fixture_bytes& m) {
             // 2,147,483,647 is far beyond the 693 bytes of the file, and gets the same reason as
             // an offset that is merely past the directory.
             fixture_writer::patch(m.bytes, m.records[2] + central::local_offset, 0x7FFFFFFF, 4);
         }, "membre plac\x82 apr\x8As le r\x82pertoire central"},
        {"a ZIP64 offset without its extra field", [](fixture_bytes& m) {
             // 0xFFFFFFFF says that the offset is in a ZIP64 extra field, and this record has no
             // extra field at all.
             fixture_writer::patch(m.bytes, m.records[0] + central::local_offset, 0xFFFFFFFF, 4);
         }, "champ ZIP64 endommag\x82"},
        {"a record's name running past the directory", [](fixture_bytes& m) {
             // The record at 617 would end no earlier than 617 + 46 + 300 = 963, while the
             // directory ends at 671.
             fixture_writer::patch(m.bytes, m.records[2] + central::name_length, 300, 2);
         }, "r\x82pertoire central plus court que ses enregistrements"},
    };
    for (const refusal_case& test : cases) {
        SCOPED_TRACE(test.label);
        // A new archive for each case, so that one case's damage does not carry over to the next.
        fixture_bytes made = fixture_writer::build(three_members());
        test.damage(made);
        std::string reason;
        EXPECT_FALSE(read(made.bytes, &reason));
        EXPECT_EQ(reason, test.reason);
    }
}

TEST_F(ZipReaderTest, HoldsTheFilesTailAndReadsPastIt) {
    const std::string bytes(200000, 'x');
    write_file("BIG", bytes + "tail");
    input_file file;
    ASSERT_FALSE(file.open("BIG"));
    zip::archive_bytes view(file);
    const std::uint8_t* tail = view.view(file.size() - 4, 4);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tail), 4), "tail");
    std::uint8_t start[3];
    // read_at returns false when it succeeds and true when it fails, the opposite of a success
    // flag. The place is at the very start of the file, 200,000 bytes before the tail viewed
    // above.
    EXPECT_FALSE(view.read_at(0, start, 3));
    EXPECT_EQ(start[0], 'x');
    // Two bytes are left and three are asked for: read_at reports failure and view gives a null
    // pointer, so a short read is not passed off as a full one.
    EXPECT_TRUE(view.read_at(file.size() - 2, start, 3));
    EXPECT_EQ(view.view(file.size() - 2, 3), nullptr);
}

TEST_F(ZipReaderTest, TheZip64ExtraFieldGivesEachSizeItsOwnValue) {
    fixture_archive source;
    source.members = {{"BIG.BIN", std::string(500, 'b'), 8, 0, false, true}};
    fixture_bytes made = fixture_writer::build(source);
    // The uncompressed size first, then the compressed one: make them differ.
    const std::size_t extra = made.records[0] + central::size + 7;
    // The first value follows the field's four bytes of id and length, at 537 + 46 + 7 + 4 = 594.
    // The local variable `extra` does not hide the namespace, because a name before :: is not
    // looked up among variables.
    fixture_writer::patch(made.bytes, extra + extra::header_size, 123456, 8);
    std::optional<zip::zip_archive> archive = read(made.bytes);
    ASSERT_TRUE(archive);
    // The local header still says 500 for both sizes. read_zip_archive goes by the directory;
    // comparing the two is left to check_local_headers.
    EXPECT_EQ(archive->members[0].size, 123456u);
    EXPECT_EQ(archive->members[0].compressed_size, 500u);
}

TEST_F(ZipReaderTest, ASizeOf2To64Less1IsDamage) {
    fixture_archive source;
    source.members = {{"BIG.BIN", std::string(500, 'b'), 0, 0, false, true}};
    fixture_bytes made = fixture_writer::build(source);
    // Only the uncompressed size is changed, and the compressed 500 stays true, so the refusal
    // comes from the size alone. It is the largest 64-bit value, where adding even 1 wraps round
    // to 0.
    fixture_writer::patch(made.bytes, made.records[0] + central::size + 7 + extra::header_size, 0xFFFFFFFFFFFFFFFFull, 8);
    std::string reason;
    EXPECT_FALSE(read(made.bytes, &reason));
    EXPECT_EQ(reason, "taille de membre hors limites");
}

TEST_F(ZipReaderTest, LocalHeadersMustAgreeWithTheDirectory) {
    const fixture_archive source = three_members();
    struct damage_case {
        const char* what;
        std::size_t member;
        std::size_t offset;  // in the local header
        char byte;
        std::string reason;
    };
    // Offsets count from the local signature: 8 is the method, 14 the CRC, 18 the compressed size,
    // 22 the size and 30 the first byte of the name. Each entry replaces one byte. README.TXT's
    // 300, for example, is 2C 01 in the file, and with 01 at offset 18 it reads as 257. The sound
    // entry writes the P that is already there.
    const damage_case cases[] = {
        {"sound", 0, 0, 'P', ""},
        {"another name", 2, 30, 'X', "nom local d'un membre autre que son nom central (LAST.BIN)"},
        {"another method", 0, 8, 0, "m\x82thode locale d'un membre autre que sa m\x82thode centrale (README.TXT)"},
        {"no signature", 1, 1, 'Q', "en-t\x88te local endommag\x82"},
        {"another compressed size", 0, 18, 0x01, "tailles locales d'un membre autres que ses tailles centrales (README.TXT)"},
        {"another size", 2, 22, 0x01, "tailles locales d'un membre autres que ses tailles centrales (LAST.BIN)"},
        {"another CRC", 1, 14, 0x01, "tailles locales d'un membre autres que ses tailles centrales (FILE_ID.DIZ)"},
    };
    for (const damage_case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture_bytes made = fixture_writer::build(source);
        made.bytes[made.locals[c.member] + c.offset] = c.byte;
        // A null skip leaves no member out, so all local headers are compared.
        EXPECT_EQ(local_damage(made.bytes, nullptr), c.reason);
        // A member that the rewrite drops is not looked at.
        EXPECT_EQ(local_damage(made.bytes,
                               [&](const zip::zip_member& m) { return m.name == source.members[c.member].name; }),
                  "");
    }
    // A data descriptor after the data excuses the local header's zeros.
    fixture_archive described;
    // The fifth value asks for a descriptor, which makes the writer set flag bit 3 and leave the
    // local CRC and sizes at 0, unlike the central record.
    described.members = {{"A.TXT", "some text", 0, 0, true}};
    EXPECT_EQ(local_damage(fixture_writer::build(described).bytes, nullptr), "");
    // Sizes at their maximum are in the local ZIP64 extra field: both, the size first.
    for (const std::uint64_t compressed : {std::uint64_t{9}, std::uint64_t{10}}) {
        fixture_archive zip64;
        // Id 1 and length 16, then two 8-byte values, low byte first. Index 4 is the first byte of
        // the size and index 12 that of the compressed size. The count of 4 is needed because the
        // header holds zero bytes.
        std::string extra = std::string("\x01\x00\x10\x00", 4) + std::string(16, '\0');
        extra[4] = 9;
        extra[12] = static_cast<char>(compressed);
        zip64.members = {{"A.TXT", "some text", 0, 0, false, false, extra}};
        fixture_bytes made = fixture_writer::build(zip64);
        // Both 32-bit fields must be at the maximum for the extra field to count for both sizes;
        // the writer had put the true 9 in them.
        fixture_writer::patch(made.bytes, made.locals[0] + local::compressed_size, 0xFFFFFFFFu, 4);
        // size_field is the place of the uncompressed size, while local::size is the length of the
        // fixed header.
        fixture_writer::patch(made.bytes, made.locals[0] + local::size_field, 0xFFFFFFFFu, 4);
        // A compressed size of 9 agrees with the central record; 10 does not, which shows that the
        // second value is really read and compared.
        EXPECT_EQ(local_damage(made.bytes, nullptr), compressed == 9 ? "" : "tailles locales d'un membre autres que ses tailles centrales (A.TXT)")
            << "ZIP64 compressed size " << compressed;
    }
    // The separators of a name may differ, as some makers wrote them.
    fixture_archive slashes;
    slashes.members = {{"DIR/A.TXT", "a", 0, 0}};
    fixture_bytes made = fixture_writer::build(slashes);
    // Index 3 of DIR/A.TXT is the slash, so the local name becomes DIR\A.TXT while the central one
    // keeps its slash.
    made.bytes[made.locals[0] + local::size + 3] = '\\';
    EXPECT_EQ(local_damage(made.bytes, nullptr), "");
}

}  // namespace
