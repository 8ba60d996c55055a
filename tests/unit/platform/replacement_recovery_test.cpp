// The recovery of a copy in place as a killed run leaves it, on each
// platform: the archive in each state the copy (or someone else) can leave,
// and what the next run makes of it; and the temporaries it removes or leaves.
#include "replacement_recovery.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "area_entry.h"
#include "replacement_names.h"
#include "replacement_record.h"
#include "temp_dir.h"
#include "user_state.h"

namespace {

using kind = replacement_recovery::kind;

// Gives the same bytes for the same size and seed. Seeds 1, 2 and 3 add 17, 34 and 51, so two
// versions differ at every position they share and no unit can pass for the other version's.
// Without i >> 9 the bytes would repeat every 256; with it the values shift by one after each 512.
std::string pattern(std::size_t size, int seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed * 17 + (i >> 9)) & 0xFF);
    return bytes;
}

// No version ends on a unit's edge: the old one has 100 bytes past its third unit, the longer one
// 7 past its fifth, the shorter one 1 past its second. Both a growing and a shrinking copy thus
// meet a partial unit.
const std::string old_version = pattern(3 * record_unit + 100, 1);
const std::string longer_version = pattern(5 * record_unit + 7, 2);
const std::string shorter_version = pattern(2 * record_unit + 1, 3);

// leave_killed_copy sets the scene, recover plays the next run, and replacement_files tells what
// that run left behind. The tests then compare the archive's bytes as well as the reported events,
// since a right event over wrong bytes would be the worse failure.
class ReplacementRecoveryTest : public temp_dir_test {
protected:
    std::vector<replacement_recovery> recover() {
        std::vector<replacement_recovery> events;
        recover_replacements(root_, [&](const replacement_recovery& event) { events.push_back(event); });
        return events;
    }

    // Lists records and temporaries alike, so after one killed copy a count of 2 means that both
    // the record and the new version are still there.
    std::vector<std::string> replacement_files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(root_))) {
            const std::string name = entry.path().filename().u8string();
            if (is_replacement_file(name)) names.push_back(name);
        }
        return names;
    }

    // What a run killed during its copy in place of `old_version` by `new_version` leaves, the archive as `now`.
    void leave_killed_copy(const std::string& new_version, const std::string& now) {
        // Names, hashes and the record's check are made with the user's own key, by which the
        // recovery knows its files.
        const std::optional<hash_key> key = user_run_key();
        ASSERT_TRUE(key);
        write_file("GAME.ZIP", now);
        area_directory directory;
        ASSERT_FALSE(directory.open(root_));
        entry_facts archive;
        ASSERT_FALSE(directory.look("GAME.ZIP", archive));
        // Both are closed when the method returns, as they would be by the death of the run. The
        // last test shows that a temporary still open is not touched.
        output_file temporary, record_file;
        ASSERT_FALSE(temporary.create_unique(root_, std::string(temporary_prefix), &*key));
        ASSERT_FALSE(temporary.write(new_version.data(), new_version.size()));
        copy_record record;
        record.directory = directory.key();
        record.archive_name = "GAME.ZIP";
        record.archive_key = archive.key;
        record.new_version_name = name_part_of(temporary.path());
        record.new_version_key = key_of_open(temporary.native_handle());
        // Lengths and hashes describe old_version even when the archive is written as something
        // else. A record tells what stood there before the copy, and the recovery measures the
        // present bytes against it.
        record.old_length = old_version.size();
        record.new_length = new_version.size();
        record.new_version_hash = keyed_hash(*key, new_version.data(), new_version.size());
        // Walks the old version piece by piece up to its end. piece_end takes both lengths, so the
        // pieces here are cut by the same rule the record's lengths imply; it must give an end
        // past at, or the loop would not stop.
        for (std::uint64_t at = 0; at < old_version.size();) {
            const std::uint64_t end = piece_end(at, record.old_length, record.new_length);
            const std::string piece = old_version.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(end - at));
            // The number of hashes so far is the piece's index, 0 for the first, and is read
            // before push_back adds to it.
            record.old_piece_hashes.push_back(piece_hash(*key, record.old_piece_hashes.size(), piece.data(), piece.size()));
            at = end;
        }
        const std::string bytes = record_bytes(record, *key);
        ASSERT_FALSE(record_file.create_unique(root_, std::string(record_prefix), &*key));
        ASSERT_FALSE(record_file.write(bytes.data(), bytes.size()));
        new_version_path_ = temporary.path();
    }

    std::string new_version_path_;
};

// Finished means the archive now holds the whole new version; dropped means it stays byte for byte
// as it was found. In both cases the record and the temporary are gone afterwards.
TEST_F(ReplacementRecoveryTest, FinishesOnlyACopyWhoseUnitsAreAllTheOldOrTheNewVersions) {
    const std::string& longer = longer_version;
    struct row {
        const char* what;
        const std::string& new_version;
        std::string archive;  // as it stands when the next run comes
        kind outcome;
    };
    // Two rows lengthen the old version and end differently. 3000 bytes taken from the longer
    // version at that very place are a copy under way, while the 8 bytes of "appended" belong to
    // neither version. In the shorter row the file still has the old length, with the first two
    // units and one byte already new.
    const std::vector<row> rows = {
        {"not begun", longer, old_version, kind::finished},
        {"whole but for the date", longer, longer, kind::finished},
        {"its first unit written", longer, longer.substr(0, record_unit) + old_version.substr(record_unit), kind::finished},
        {"a unit in the middle reached the disk alone", longer,
         old_version.substr(0, record_unit) + longer.substr(record_unit, record_unit) + old_version.substr(2 * record_unit),
         kind::finished},
        {"the part past the old end written first, in part", longer,
         old_version + longer.substr(old_version.size(), 3000), kind::finished},
        {"shorter, written but not cut", shorter_version,
         shorter_version + old_version.substr(shorter_version.size()), kind::finished},
        {"a byte of the old version changed since", longer,
         old_version.substr(0, 5000) + "X" + old_version.substr(5001), kind::dropped},
        {"cut short since", longer, old_version.substr(0, 2 * record_unit), kind::dropped},
        {"grown since", longer, old_version + "appended", kind::dropped},
        {"another upload of the same size", longer, pattern(old_version.size(), 9), kind::dropped},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        leave_killed_copy(each.new_version, each.archive);
        const std::vector<replacement_recovery> events = recover();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].what, each.outcome) << events[0].reason.bytes();
        EXPECT_EQ(events[0].path, in_directory(root_, "GAME.ZIP"));
        EXPECT_EQ(read_file("GAME.ZIP"), each.outcome == kind::finished ? each.new_version : each.archive);
        // This also prepares the next row: a record left here would add a second event there.
        EXPECT_TRUE(replacement_files().empty());
    }
}

TEST_F(ReplacementRecoveryTest, ANewVersionThatIsNotWholeIsNeverCopied) {
    leave_killed_copy(longer_version, old_version);
    // The length stays the same and only the byte at 9000 changes, so the size cannot give it
    // away; the hash has to.
    write_file(name_part_of(new_version_path_), longer_version.substr(0, 9000) + "Y" + longer_version.substr(9001));
    std::vector<replacement_recovery> events = recover();
    ASSERT_EQ(events.size(), 1u);
    // The archive is still wholly the old version, so the record can be given up without loss.
    EXPECT_EQ(events[0].what, kind::dropped);
    EXPECT_EQ(read_file("GAME.ZIP"), old_version);
    EXPECT_TRUE(replacement_files().empty());

    // Partly written already: all is kept for a run that finds the new version whole again.
    const std::string partly = longer_version.substr(0, record_unit) + old_version.substr(record_unit);
    leave_killed_copy(longer_version, partly);
    write_file(name_part_of(new_version_path_), longer_version.substr(0, 9000));
    events = recover();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].what, kind::cannot_finish);
    EXPECT_EQ(read_file("GAME.ZIP"), partly);
    EXPECT_EQ(replacement_files().size(), 2u);
    // Puts the whole new version back under its old name. The record kept by the run before is
    // enough to finish from, so the killed copy is not set up again.
    write_file(name_part_of(new_version_path_), longer_version);
    events = recover();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].what, kind::finished);
    EXPECT_EQ(read_file("GAME.ZIP"), longer_version);
}

TEST_F(ReplacementRecoveryTest, RemovesOnlyTheUsersOwnAbandonedTemporaries) {
    const std::optional<hash_key> key = user_run_key();
    ASSERT_TRUE(key);
    std::string abandoned;
    {
        // The end of the block closes this temporary but leaves its file, as a killed run would.
        // The one called live stays open until the test ends.
        output_file temporary;
        ASSERT_FALSE(temporary.create_unique(root_, std::string(temporary_prefix), &*key));
        abandoned = name_part_of(temporary.path());
    }
    output_file live;
    ASSERT_FALSE(live.create_unique(root_, std::string(temporary_prefix), &*key));
    // Eight letters and digits fit the form of a temporary's name but carry no tag, so the file is
    // reported and left alone.
    write_file(".ztools-AbCdEf12", "an upload named like a temporary");
    const std::vector<replacement_recovery> events = recover();
    // Three files but two events: the temporary still open is passed over without a report.
    ASSERT_EQ(events.size(), 2u);
    for (const replacement_recovery& event : events) {
        if (event.what == kind::temporary_removed) {
            EXPECT_EQ(event.path, in_directory(root_, abandoned));
        } else {
            EXPECT_EQ(event.what, kind::not_ours);
            EXPECT_EQ(event.path, in_directory(root_, ".ztools-AbCdEf12"));
        }
    }
    std::vector<std::string> left = replacement_files();
    // A directory is listed in no fixed order, and the tagged name differs from run to run, so
    // both lists are sorted before they are compared.
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = {name_part_of(live.path()), ".ztools-AbCdEf12"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

}  // namespace
