// The record parser and the proofs of the replacements' own files, on real
// files as the recovery meets them: one table of what may lie in an area
// under a record's or a temporary's name, and what each is taken for.
#include "replacement_record.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "platform_texts.h"
#include "replacement_names.h"
#include "temp_dir.h"

namespace {

// Puts records and temporaries on disk as real files, looks at them through an open directory, and
// checks what parse_record and temporary_file_refusal make of them. The directory's key goes both
// into the sample record and into the parse, so an unchanged sample is believed. The table then
// varies the bytes, the names inside the record, or the entry that holds it. The last two tests
// turn to temporaries and to the forms of the names alone.
const hash_key run_key{0x1122334455667788ull, 0x99aabbccddeeff00ull};
// Differs from run_key in one bit of the second half, so code that used only the first half would
// take the two for the same key.
const hash_key other_key{0x1122334455667788ull, 0x99aabbccddeeff01ull};

class ReplacementRecordTest : public temp_dir_test {
protected:
    // The base's set-up comes first, as the directory opened here is root_; sample and reading_of
    // both need its key.
    void SetUp() override {
        temp_dir_test::SetUp();
        ASSERT_FALSE(directory_.open(root_));
    }

    // A record that is believed when written with run_key in this directory. The archive and the
    // new version it names are not made, as parse_record is given only the record's own bytes,
    // name and facts. The old length of three units and five bytes goes with four hashes: three
    // for the whole units, one for the five bytes left.
    copy_record sample() const {
        copy_record record;
        record.directory = directory_.key();
        record.archive_name = "GAME.ZIP";
        record.archive_key = {7, 8};
        // Tagged for the same {7, 9} that new_version_key holds, so that the name and the key
        // agree.
        record.new_version_name = tagged_name(temporary_prefix, 42, {7, 9}, run_key);
        record.new_version_key = {7, 9};
        record.old_length = 3 * record_unit + 5;
        record.new_length = 5 * record_unit;
        record.new_version_hash = 0x0123456789abcdefull;
        record.modified = timespec{823320000, 5};
        record.old_piece_hashes = {1, 2, 3, 4};
        return record;
    }

    // A file made as the copy makes its record: tagged for its own inode, mode 0600, then written.
    std::string made_record(const std::string& bytes, const hash_key& key = run_key) {
        output_file file;
        // The key here tags the name only. The check inside the bytes was made by the caller, so a
        // row can have the one right and the other wrong.
        EXPECT_FALSE(file.create_unique(root_, std::string(record_prefix), &key));
        EXPECT_FALSE(file.write(bytes.data(), bytes.size()));
        return name_part_of(file.path());
    }

    // An entry that is not a regular file is parsed with no bytes at all, so its refusal has to
    // come from the facts. If the bytes were judged first, a FIFO or a directory would be called
    // incomplete like an empty record.
    record_reading reading_of(const std::string& name) const {
        entry_facts facts;
        EXPECT_FALSE(directory_.look(name, facts)) << name;
        std::string bytes;
        // A FIFO is never read: what the system says of it decides first.
        if (facts.regular) {
            std::ifstream in(root_ + "/" + name, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        return parse_record(bytes, name, facts, directory_.key(), run_key);
    }

    area_directory directory_;
};

TEST_F(ReplacementRecordTest, AValidRecordReadsBackAsWritten) {
    const copy_record written = sample();
    const record_reading reading = reading_of(made_record(record_bytes(written, run_key)));
    ASSERT_TRUE(reading.record) << reading.reason;
    const copy_record& read = *reading.record;
    EXPECT_EQ(read.archive_name, written.archive_name);
    EXPECT_EQ(read.new_version_name, written.new_version_name);
    EXPECT_EQ(read.archive_key, written.archive_key);
    EXPECT_EQ(read.new_version_key, written.new_version_key);
    EXPECT_EQ(read.directory, written.directory);
    EXPECT_EQ((std::vector<std::uint64_t>{read.old_length, read.new_length, read.new_version_hash}),
              (std::vector<std::uint64_t>{written.old_length, written.new_length, written.new_version_hash}));
    ASSERT_TRUE(read.modified);
    // Seconds and nanoseconds are checked apart: a record that kept whole seconds only would fail
    // on the 5.
    EXPECT_EQ(read.modified->tv_sec, 823320000);
    EXPECT_EQ(read.modified->tv_nsec, 5);
    EXPECT_EQ(read.old_piece_hashes, written.old_piece_hashes);
}

// Three answers must fit for a row: whether the record is believed, the reason if not, and whether
// it counts as incomplete. Incomplete goes with a wrong heading, a cut, or a check that fails. A
// record that passes its check but says something unacceptable, or an entry wrong in its name,
// kind, links, mode or owner, is refused without being incomplete.
TEST_F(ReplacementRecordTest, WhatLiesUnderARecordsNameIsTakenForWhatItIs) {
    const std::string valid = record_bytes(sample(), run_key);
    // Flips the lowest bit of one byte in the finished record and does not make the check again,
    // so content and check no longer agree.
    const auto flipped = [&](std::size_t at) {
        std::string bytes = valid;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        return bytes;
    };
    // Changes the fields before the record is written, so the check is made over the changed
    // content and holds. The refusal must then come from what the record says.
    const auto with = [&](const std::function<void(copy_record&)>& change) {
        copy_record record = sample();
        change(record);
        return record_bytes(record, run_key);
    };
    struct row {
        const char* what;
        std::function<std::string()> make;  // gives the name of what it made
        const own_text* reason;             // nullptr: believed
        bool incomplete;
    };
    // Giving a file to another user takes root. In a run without it the file stays the user's own,
    // and that row expects the record to be believed instead of refused.
    const bool root = geteuid() == 0;
    // Nothing is made on disk here; the makers run one by one in the loop below. The check is the
    // last 8 bytes of a record, so a flip at size - 1 hits the check itself, while one at size -
    // 12 lands 4 bytes before it, at the end of the unit hashes.
    const std::vector<row> rows = {
        {"valid", [&] { return made_record(valid); }, nullptr, false},
        {"written with another key", [&] { return made_record(record_bytes(sample(), other_key), other_key); },
         &name_not_bound_text, false},
        {"its check made with another key", [&] { return made_record(record_bytes(sample(), other_key)); },
         &record_check_failed_text, true},
        {"a byte flipped in a number", [&] { return made_record(flipped(record_heading.size() + 3)); },
         &record_check_failed_text, true},
        {"a byte flipped in a name", [&] { return made_record(flipped(record_fixed_size + 2)); },
         &record_check_failed_text, true},
        {"a byte flipped in a unit hash", [&] { return made_record(flipped(valid.size() - 12)); },
         &record_check_failed_text, true},
        {"a byte flipped in the check", [&] { return made_record(flipped(valid.size() - 1)); },
         &record_check_failed_text, true},
        {"the heading changed", [&] { return made_record(flipped(0)); }, &record_incomplete_text, true},
        {"empty", [&] { return made_record(""); }, &record_incomplete_text, true},
        {"cut in its numbers", [&] { return made_record(valid.substr(0, 30)); }, &record_incomplete_text, true},
        {"cut before its check", [&] { return made_record(valid.substr(0, valid.size() - 8)); },
         &record_check_failed_text, true},
        {"one byte short", [&] { return made_record(valid.substr(0, valid.size() - 1)); },
         &record_check_failed_text, true},
        {"of another directory", [&] { return made_record(with([](copy_record& r) { r.directory.inode ^= 1; })); },
         &record_other_directory_text, false},
        {"an archive name with a separator",
         [&] { return made_record(with([](copy_record& r) { r.archive_name = "../GAME.ZIP"; })); },
         &record_bad_name_text, false},
        {"an archive name with a backslash",
         [&] { return made_record(with([](copy_record& r) { r.archive_name = "SUB\\GAME.ZIP"; })); },
         &record_bad_name_text, false},
        {"the archive named \"..\"", [&] { return made_record(with([](copy_record& r) { r.archive_name = ".."; })); },
         &record_bad_name_text, false},
        {"the archive named \".\"", [&] { return made_record(with([](copy_record& r) { r.archive_name = "."; })); },
         &record_bad_name_text, false},
        {"no archive name", [&] { return made_record(with([](copy_record& r) { r.archive_name.clear(); })); },
         &record_bad_name_text, false},
        {"the new version named with a separator",
         [&] { return made_record(with([](copy_record& r) { r.new_version_name = "/etc/.ztools-AbCdEf"; })); },
         &record_bad_name_text, false},
        {"the new version an ordinary file",
         [&] { return made_record(with([](copy_record& r) { r.new_version_name = "FILES.BBS"; })); },
         &record_bad_name_text, false},
        {"the new version named like a record",
         [&] { return made_record(with([](copy_record& r) { r.new_version_name = ".ztools-redo-AbCdEf"; })); },
         &record_bad_name_text, false},
        {"the archive named like a temporary",
         [&] { return made_record(with([](copy_record& r) { r.archive_name = ".ztools-AbCdEf"; })); },
         &record_bad_name_text, false},
        {"a second link",
         [&] {
             // Name, bytes and mode stay right, and only the link count goes from 1 to 2.
             const std::string name = made_record(valid);
             link((root_ + "/" + name).c_str(), (root_ + "/SECOND").c_str());
             return name;
         },
         &several_links_text, false},
        {"mode 0644",
         [&] {
             // For a record, a mode wider than 0600 is enough to be refused. A temporary is judged
             // differently: the test below gives one 0644 and it is still ours.
             const std::string name = made_record(valid);
             chmod((root_ + "/" + name).c_str(), 0644);
             return name;
         },
         &not_private_mode_text, false},
        {"another user's",
         [&] {
             const std::string name = made_record(valid);
             if (root) chown((root_ + "/" + name).c_str(), 65534, 65534);
             return name;
         },
         root ? &not_users_own_text : nullptr, false},
        {"copied under another tagged name (a new inode)",
         [&] {
             const std::string name = made_record(valid);
             // The tag is made for the key {1, 2} and not for the inode the copy will get, which
             // is what the row is about.
             const std::string copy = tagged_name(record_prefix, 7, {1, 2}, run_key);
             std::ofstream(root_ + "/" + copy, std::ios::binary) << valid;
             // The stream makes the file with whatever mode the umask leaves. Without 0600 the row
             // could be refused for its mode and say nothing about the name.
             chmod((root_ + "/" + copy).c_str(), 0600);
             return copy;
         },
         &name_not_bound_text, false},
        {"renamed (its tag binds its first name)",
         [&] {
             const std::string name = made_record(valid);
             // A rename keeps the inode, the links, the mode and the bytes, so the new name is the
             // only thing left to refuse.
             const std::string other = tagged_name(record_prefix, 8, {1, 2}, run_key);
             rename((root_ + "/" + name).c_str(), (root_ + "/" + other).c_str());
             return other;
         },
         &name_not_bound_text, false},
        {"the earlier form's name",
         [&] {
             const std::string name = made_record(valid);
             rename((root_ + "/" + name).c_str(), (root_ + "/.ztools-redo-AbCdEf").c_str());
             return std::string(".ztools-redo-AbCdEf");
         },
         &name_not_bound_text, false},
        {"a symbolic link to a valid record",
         [&] {
             // The target would be believed if it were read under its own name. The expected
             // reason therefore depends on look giving the facts of the link and not those of its
             // target.
             const std::string name = made_record(valid);
             const std::string link_name = tagged_name(record_prefix, 9, {1, 2}, run_key);
             symlink(name.c_str(), (root_ + "/" + link_name).c_str());
             return link_name;
         },
         &not_plain_file_text, false},
        {"a FIFO",
         [&] {
             const std::string name = tagged_name(record_prefix, 10, {1, 2}, run_key);
             mkfifo((root_ + "/" + name).c_str(), 0600);
             return name;
         },
         &not_plain_file_text, false},
        {"a directory",
         [&] {
             const std::string name = tagged_name(record_prefix, 11, {1, 2}, run_key);
             mkdir((root_ + "/" + name).c_str(), 0700);
             return name;
         },
         &not_plain_file_text, false},
    };
    // What earlier rows made stays in the directory. That does no harm, as reading_of looks only
    // at the name the row has just given.
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        const record_reading reading = reading_of(each.make());
        EXPECT_EQ(reading.record.has_value(), each.reason == nullptr);
        // Compared by text, so that a mismatch prints both reasons; a null reason is replaced by a
        // word before anything is read through it.
        EXPECT_STREQ(reading.reason ? reading.reason->cp437 : "(believed)", each.reason ? each.reason->cp437 : "(believed)");
        EXPECT_EQ(reading.incomplete, each.incomplete);
        // Only the row with the second link makes SECOND. For the others the call fails, and that
        // is ignored.
        unlink((root_ + "/SECOND").c_str());
    }
}

// Follows one file through its changes: accepted when fresh and after a change of mode, refused
// with a second link, and refused again under a name tagged for something else.
TEST_F(ReplacementRecordTest, ATemporaryIsOursOnlyUnderTheNameTaggedForIt) {
    // Looks the entry up again at each call, so the facts include the change just made. A null
    // result means the temporary is ours.
    const auto refusal = [&](const std::string& name) {
        entry_facts facts;
        EXPECT_FALSE(directory_.look(name, facts));
        return temporary_file_refusal(name, facts, run_key);
    };
    output_file temporary;
    ASSERT_FALSE(temporary.create_unique(root_, std::string(temporary_prefix), &run_key));
    const std::string name = name_part_of(temporary.path());
    EXPECT_TRUE(is_replacement_file(name));
    EXPECT_FALSE(is_record_name(name));
    EXPECT_EQ(refusal(name), nullptr);
    // Given the archive's mode (and, as root, owner) before it replaces the archive: still ours.
    chmod(temporary.path().c_str(), 0644);
    EXPECT_EQ(refusal(name), nullptr);
    ASSERT_EQ(link(temporary.path().c_str(), (root_ + "/SECOND").c_str()), 0);
    EXPECT_EQ(refusal(name), &several_links_text);
    // Brings the link count back to 1. With two links the renamed file below could be refused for
    // them and not for its name.
    unlink((root_ + "/SECOND").c_str());
    const std::string other = tagged_name(temporary_prefix, 5, {1, 2}, run_key);
    ASSERT_EQ(rename(temporary.path().c_str(), (root_ + "/" + other).c_str()), 0);
    EXPECT_EQ(refusal(other), &name_not_bound_text);
    // Without a key a temporary has the earlier form, which no run takes for its own.
    output_file untagged;
    ASSERT_FALSE(untagged.create_unique(root_, std::string(temporary_prefix)));
    EXPECT_TRUE(is_replacement_file(name_part_of(untagged.path())));
    EXPECT_EQ(refusal(name_part_of(untagged.path())), &name_not_bound_text);
}

// A plain suffix has six or eight letters and digits, a tagged one 24 lower-case hex digits. So
// AbC12 is too short with five, AbC12- has six characters but one is a hyphen, and 24 upper-case
// digits fit neither form. A record's name counts as a replacement file too, which is why
// is_record_name is needed to tell it from a temporary's.
TEST(ReplacementNames, TellTheFormsApart) {
    EXPECT_TRUE(is_replacement_file(".ztools-AbC123"));
    EXPECT_TRUE(is_replacement_file(".ztools-redo-AbC12345"));
    EXPECT_TRUE(is_replacement_file(".ztools-0123456789abcdef01234567"));
    EXPECT_FALSE(is_replacement_file(".ztools-0123456789ABCDEF01234567"));
    EXPECT_FALSE(is_replacement_file(".ztools-AbC12"));
    EXPECT_FALSE(is_replacement_file(".ztools-AbC12-"));
    EXPECT_FALSE(is_replacement_file("GAME.ZIP"));
    EXPECT_TRUE(is_record_name(".ztools-redo-AbC123"));
    EXPECT_FALSE(is_record_name(".ztools-AbC123"));
}

}  // namespace
