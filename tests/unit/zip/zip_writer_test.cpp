#include "zip_writer.h"

#include <gtest/gtest.h>

#include "member_decoder.h"
#include "temp_dir.h"
#include "zip_fixture.h"

namespace {

const byte_vector description = {'N', 'e', 'w', '\r', '\n'};

class ZipWriterTest : public temp_dir_test {
protected:
    struct result {
        std::string bytes;
        std::optional<zip::zip_archive> archive;  // the result, read back by our reader
        zip::zip_archive old;
    };

    // The archive `bytes`, written to OLD.ZIP and read by our reader through old_view.
    std::optional<zip::zip_archive> open_old(const std::string& bytes) {
        write_file("OLD.ZIP", bytes);
        EXPECT_FALSE(old_file.open("OLD.ZIP"));
        old_view.emplace(old_file);  // a view of its own, holding nothing of an earlier file
        zip::archive_reading reading = zip::read_zip_archive(*old_view);
        EXPECT_TRUE(reading.archive) << reading.reason.bytes();
        EXPECT_FALSE(written.create_unique(".", "new-"));
        return reading.archive;
    }

    // Adds FILE_ID.DIZ to the archive made of `bytes` (none for a new archive).
    result add(const std::optional<std::string>& bytes, const std::string& comment) {
        result out;
        if (bytes) {
            std::optional<zip::zip_archive> old = open_old(*bytes);
            if (!old) return out;
            out.old = *old;
        } else {
            EXPECT_FALSE(written.create_unique(".", "new-"));
        }
        std::optional<zip::new_member> member = zip::deflated_member("FILE_ID.DIZ", description, 0x1CA6, 0x6000);
        EXPECT_TRUE(member);
        step_failure failed = zip::write_with_member(bytes ? &*old_view : nullptr, out.old, *member, comment, named_as_description, written);
        EXPECT_FALSE(failed) << failed->text().bytes();
        written.close();
        out.bytes = read_file(written.path());
        out.archive = read_back(out.bytes);
        return out;
    }

    std::optional<zip::zip_archive> read_back(const std::string& bytes) {
        write_file("NEW.ZIP", bytes);
        input_file file;
        EXPECT_FALSE(file.open("NEW.ZIP"));
        zip::archive_bytes view(file);
        zip::archive_reading reading = zip::read_zip_archive(view);
        EXPECT_TRUE(reading.archive) << reading.reason.bytes();
        // Every member's local header is where its record says, and its data decodes.
        for (const zip::zip_member& member : reading.archive ? reading.archive->members : std::vector<zip::zip_member>{}) {
            message_text reason;
            std::optional<zip::member_data> place = zip::read_local_header(view, member, reason);
            EXPECT_TRUE(place) << member.name << ": " << reason.bytes();
            if (!place) continue;
            byte_vector stored(member.compressed_size);
            EXPECT_FALSE(view.read_at(place->data_offset, stored.data(), stored.size()));
            zip::member_coding coding{member.method, 0, static_cast<std::size_t>(member.size), member.crc32};
            EXPECT_EQ(zip::decode_member(coding, stored.data(), stored.size()).status, codec::decode_status::ok)
                << member.name;
        }
        return reading.archive;
    }

    static fixture_archive source() {
        fixture_archive archive;
        archive.members = {{"README.TXT", std::string(300, 'r')},
                           {"FILE_ID.DIZ", "old description"},
                           {"STREAMED.TXT", "written with a descriptor", 0, 0, true},
                           {"file_id.diz", "lower-case old one"},
                           {"SIG/FILE_ID.DIZ", "a signature, kept"}};
        archive.comment = "old comment";
        archive.trailing = "bytes after the archive";
        return archive;
    }

    input_file old_file;
    std::optional<zip::archive_bytes> old_view;
    output_file written;
};

std::string span_of(const std::string& bytes, const zip::zip_member& member) {
    return bytes.substr(member.local_offset, member.span_end - member.local_offset);
}

std::string record_of(const std::string& bytes, const zip::zip_member& member) {
    return bytes.substr(member.record_offset, member.record_length);
}

// Checks that the kept members came over byte for byte, in their order, with only their offsets changed.
void expect_kept(const std::string& old_bytes, const zip::zip_archive& old, const std::string& new_bytes,
                 const zip::zip_archive& changed) {
    std::vector<const zip::zip_member*> kept;
    for (const zip::zip_member& member : old.members) {
        if (!named_as_description(member)) kept.push_back(&member);
    }
    ASSERT_EQ(changed.members.size(), kept.size() + 1);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const zip::zip_member& before = *kept[i];
        const zip::zip_member& after = changed.members[i];
        SCOPED_TRACE(before.name);
        EXPECT_EQ(span_of(new_bytes, after), span_of(old_bytes, before));
        std::string old_record = record_of(old_bytes, before);
        std::string new_record = record_of(new_bytes, after);
        const std::size_t field = before.zip64_offset_field != 0 ? before.zip64_offset_field : 42;
        const std::size_t width = before.zip64_offset_field != 0 ? 8 : 4;
        EXPECT_EQ(new_record.substr(0, field) + new_record.substr(field + width),
                  old_record.substr(0, field) + old_record.substr(field + width));
    }
    const zip::zip_member& added = changed.members.back();
    EXPECT_EQ(added.name, "FILE_ID.DIZ");
    EXPECT_EQ(added.method, 8);
    EXPECT_EQ(added.version_made_by, 0x0014);
    EXPECT_EQ(added.external_attributes, 0x20u);
    EXPECT_EQ(added.dos_date, 0x1CA6);
}

TEST_F(ZipWriterTest, AddCopiesEveryByteItIsNotAskedToChange) {
    for (bool adjusted : {true, false}) {
        SCOPED_TRACE(adjusted ? "offsets count the stub" : "offsets do not count the stub");
        fixture_archive archive = source();
        archive.prefix = "MZ a stub that runs";
        archive.adjusted = adjusted;
        fixture_bytes made = fixture_writer::build(archive);
        result out = add(made.bytes, "new comment");
        ASSERT_TRUE(out.archive);
        expect_kept(made.bytes, out.old, out.bytes, *out.archive);
        EXPECT_EQ(out.bytes.substr(0, archive.prefix.size()), archive.prefix);
        EXPECT_EQ(out.archive->shift, out.old.shift);
        EXPECT_EQ(out.archive->first_member, archive.prefix.size());
        EXPECT_EQ(out.bytes.substr(out.archive->after_end()), archive.trailing);
        EXPECT_EQ(out.bytes.substr(out.archive->end_offset + zip::format::end::size, out.archive->comment_length), "new comment");
        EXPECT_FALSE(out.archive->zip64);
    }
}

TEST_F(ZipWriterTest, AddMovesTheOffsetsInZip64ExtraFields) {
    for (bool adjusted : {true, false}) {
        SCOPED_TRACE(adjusted ? "offsets count the stub" : "offsets do not count the stub");
        fixture_archive archive = source();
        archive.prefix = "MZ stub";
        archive.adjusted = adjusted;
        archive.zip64_end = true;
        for (fixture_member& member : archive.members) member.zip64_extra = true;
        // FILE_ID.DIZ first, so that every kept member moves.
        std::swap(archive.members[0], archive.members[1]);
        fixture_bytes made = fixture_writer::build(archive);
        result out = add(made.bytes, "c");
        ASSERT_TRUE(out.archive);
        expect_kept(made.bytes, out.old, out.bytes, *out.archive);
        EXPECT_TRUE(out.archive->zip64);
        EXPECT_EQ(out.archive->shift, out.old.shift);
        // The old ZIP64 end record's own fields stay.
        EXPECT_EQ(out.bytes.substr(out.archive->zip64_end_offset, 16),
                  made.bytes.substr(out.old.zip64_end_offset, 16));
    }
}

TEST_F(ZipWriterTest, AddMakesANewArchiveAndFillsAnEmptyOne) {
    result fresh = add(std::nullopt, "comment");
    ASSERT_TRUE(fresh.archive);
    ASSERT_EQ(fresh.archive->members.size(), 1u);
    EXPECT_EQ(fresh.archive->first_member, 0u);
    EXPECT_EQ(fresh.archive->after_end(), fresh.bytes.size());
    result filled = add(fixture_writer::build({}).bytes, "comment");
    ASSERT_TRUE(filled.archive);
    EXPECT_EQ(filled.bytes, fresh.bytes);
}

TEST_F(ZipWriterTest, CommentChangesTheEndRecordAlone) {
    fixture_archive archive = source();
    archive.zip64_end = true;
    fixture_bytes made = fixture_writer::build(archive);
    std::optional<zip::zip_archive> old = open_old(made.bytes);
    ASSERT_TRUE(old);
    ASSERT_FALSE(zip::write_with_comment(*old_view, *old, "a new one", written));
    written.close();
    EXPECT_EQ(read_file(written.path()), made.bytes.substr(0, made.end + zip::format::end::comment_length) + std::string("\x09\x00", 2) +
                                             "a new one" + archive.trailing);
    output_file too_long;
    ASSERT_FALSE(too_long.create_unique(".", "new-"));
    EXPECT_TRUE(zip::write_with_comment(*old_view, *old, std::string(65536, 'x'), too_long));
}

TEST_F(ZipWriterTest, RefusesAKeptMemberWhoseLocalHeaderIsNotThere) {
    fixture_bytes made = fixture_writer::build(source());
    made.bytes[made.locals[2]] = 'X';
    std::optional<zip::zip_archive> old = open_old(made.bytes);
    ASSERT_TRUE(old);
    std::optional<zip::new_member> member = zip::deflated_member("FILE_ID.DIZ", description, 0, 0);
    step_failure failed = zip::write_with_member(&*old_view, *old, *member, "", named_as_description, written);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->text().bytes(), "en-t\x88te local endommag\x82");
}

}  // namespace
