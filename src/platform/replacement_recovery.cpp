// The recovery of what killed runs' replacements left in a directory: each
// record finished or dropped, each abandoned temporary removed (invariants
// V1-V4 in replacement_recovery.h).
#include "replacement_recovery.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

#include "area_entry.h"
#include "directory_search.h"
#include "file_replacement.h"
#include "platform_texts.h"
#include "replacement_names.h"
#include "replacement_record.h"
#include "user_state.h"

namespace {

using report_function = std::function<void(const replacement_recovery&)>;
using kind = replacement_recovery::kind;

constexpr std::size_t transfer_size = 1 << 20;

// The keyed hash of the whole file, as the copy computed it of its new version.
std::optional<std::uint64_t> whole_hash(const area_file& file, std::uint64_t length, const hash_key& run_key) {
    keyed_hasher hasher(run_key);
    std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(length, transfer_size)));
    for (std::uint64_t at = 0; at < length;) {
        const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(length - at, buffer.size()));
        if (file.read_at(at, buffer.data(), part)) return std::nullopt;
        hasher.add(buffer.data(), part);
        at += part;
    }
    return hasher.finish();
}

// V2: whether the archive's `size` bytes are, piece by piece (R4), the old
// version's or the new one's (`new_version`, when there is one whole).
bool holds_only_the_copys_pieces(const area_file& archive, std::uint64_t size, const copy_record& record,
                                 const hash_key& run_key, const area_file* new_version) {
    const std::uint64_t old_length = record.old_length, new_length = record.new_length;
    const bool size_possible = size == old_length || (new_version != nullptr && size == new_length) ||
                               (new_version != nullptr && new_length > old_length && size > old_length &&
                                size < new_length);
    if (!size_possible) return false;
    std::vector<char> found(record_unit), wanted(record_unit);
    std::uint64_t old_index = 0;
    for (std::uint64_t at = 0; at < size;) {
        const std::uint64_t whole_end = piece_end(at, old_length, new_length);
        const std::uint64_t end = std::min(size, whole_end);
        const std::size_t length = static_cast<std::size_t>(end - at);
        if (archive.read_at(at, found.data(), length)) return false;
        const bool old_piece = at < old_length && end == whole_end &&
                               piece_hash(run_key, old_index, found.data(), length) == record.old_piece_hashes[old_index];
        const bool new_piece = !old_piece && new_version != nullptr && end <= new_length &&
                               !new_version->read_at(at, wanted.data(), length) &&
                               std::memcmp(found.data(), wanted.data(), length) == 0;
        if (!old_piece && !new_piece) return false;
        if (at < old_length) ++old_index;
        at = end;
    }
    return true;
}

file_error copy_whole(const area_file& from, std::uint64_t length, area_file& to, const std::optional<timespec>& modified) {
    std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(length, transfer_size)));
    for (std::uint64_t at = 0; at < length;) {
        const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(length - at, buffer.size()));
        if (file_error error = from.read_at(at, buffer.data(), part)) return error;
        if (file_error error = to.write_at(at, buffer.data(), part)) return error;
        at += part;
    }
    file_error error = to.truncate(length);
    if (!error && modified) error = to.set_modification_time(*modified);
    if (!error) error = to.flush();
    return error;
}

class directory_recovery {
public:
    directory_recovery(const area_directory& area, const std::optional<hash_key>& run_key, const report_function& report)
        : area_(area), run_key_(run_key), report_(report) {}

    void record(const std::string& name);
    void temporary(const std::string& name);

private:
    void say(kind what, const std::string& name, const message_text& reason = {}) const {
        report_({what, in_directory(area_.path(), name), reason});
    }
    void say(kind what, const std::string& name, const own_text* reason) const {
        say(what, name, reason != nullptr ? message_text(*reason) : message_text());
    }
    void finish(const copy_record& record, const std::string& record_name, const file_key& record_key);
    // V3, V4: the record goes, then the new version when it is proven ours.
    void drop(const copy_record& record, const std::string& record_name, const file_key& record_key,
              bool new_version_ours, const own_text& reason);
    void remove_both(const copy_record& record, const std::string& record_name, const file_key& record_key,
                     bool new_version_ours);

    const area_directory& area_;
    const std::optional<hash_key>& run_key_;
    const report_function& report_;
    std::set<std::string> named_;  // the new versions of records kept or held: never abandoned
};

void directory_recovery::record(const std::string& name) {
    entry_facts facts;
    if (area_.look(name, facts)) return;  // gone meanwhile
    if (!facts.regular) return say(kind::not_ours, name, not_plain_file_text);
    area_file file;
    if (file.open(area_, name, false)) return;
    const bool held_by_a_live_run = !file.lock(lock_mode::exclusive, false);
    if (!run_key_) {
        if (!held_by_a_live_run) say(kind::not_ours, name, no_run_key_text);
        return;
    }
    if (const own_text* refusal = record_file_refusal(name, file.facts(), *run_key_)) {
        if (!held_by_a_live_run) say(kind::not_ours, name, refusal);
        return;
    }
    std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(file.facts().size, largest_record + 1)), '\0');
    if (file.read_at(0, bytes.data(), bytes.size())) return;
    record_reading reading = parse_record(bytes, name, file.facts(), area_.key(), *run_key_);
    if (reading.record) named_.insert(reading.record->new_version_name);
    if (held_by_a_live_run) return;
    if (!reading.record) {
        // R5: its run was killed while it wrote the record, before the copy began.
        if (reading.incomplete) {
            if (!area_.remove(name, file.facts().key)) area_.flush();
        } else {
            say(kind::not_ours, name, reading.reason);
        }
        return;
    }
    // The record stays locked while it is worked on: no other run finishes it at the same time.
    finish(*reading.record, name, file.facts().key);
}

void directory_recovery::finish(const copy_record& record, const std::string& record_name,
                                const file_key& record_key) {
    const hash_key& run_key = *run_key_;
    const std::string& archive_name = record.archive_name;
    // The new version: the temporary the record names, ours (R6), read whole and checked.
    area_file new_version;
    entry_facts facts;
    const bool new_version_ours = !area_.look(record.new_version_name, facts) &&
                                  facts.key == record.new_version_key &&
                                  temporary_file_refusal(record.new_version_name, facts, run_key) == nullptr &&
                                  !new_version.open(area_, record.new_version_name, false) &&
                                  new_version.facts().key == record.new_version_key;
    const bool new_version_whole = new_version_ours && new_version.facts().size == record.new_length &&
                                   whole_hash(new_version, record.new_length, run_key) == record.new_version_hash;
    const own_text& new_version_fault = new_version_ours ? new_version_not_whole_text : new_version_missing_text;

    // The archive: that name, that file.
    if (area_.look(archive_name, facts) || !facts.regular || facts.key != record.archive_key) {
        return drop(record, record_name, record_key, new_version_ours, archive_not_the_same_text);
    }
    area_file archive;
    if (file_error error = archive.open(area_, archive_name, true)) {
        return say(kind::cannot_finish, archive_name, as_value(error_text(error)));
    }
    if (archive.facts().key != record.archive_key) {
        return drop(record, record_name, record_key, new_version_ours, archive_not_the_same_text);
    }
    if (!archive.lock(lock_mode::exclusive, false)) {
        say(kind::waiting, archive_name);
        if (!archive.lock(lock_mode::exclusive, true)) return say(kind::cannot_finish, archive_name, lock_failed_text);
    }
    // As it stands now that it is locked: the run we waited for may have replaced it.
    if (area_.look(archive_name, facts) || facts.key != record.archive_key) {
        return drop(record, record_name, record_key, new_version_ours, archive_not_the_same_text);
    }
    if (!new_version_whole) {
        if (holds_only_the_copys_pieces(archive, facts.size, record, run_key, nullptr)) {
            return drop(record, record_name, record_key, new_version_ours, new_version_fault);
        }
        return say(kind::cannot_finish, archive_name, new_version_fault);
    }
    if (!holds_only_the_copys_pieces(archive, facts.size, record, run_key, &new_version)) {
        return drop(record, record_name, record_key, true, archive_changed_text);
    }
    if (file_error error = copy_whole(new_version, record.new_length, archive, record.modified)) {
        return say(kind::cannot_finish, archive_name, as_value(error_text(error)));
    }
    remove_both(record, record_name, record_key, true);
    say(kind::finished, archive_name);
}

void directory_recovery::drop(const copy_record& record, const std::string& record_name, const file_key& record_key,
                              bool new_version_ours, const own_text& reason) {
    remove_both(record, record_name, record_key, new_version_ours);
    say(kind::dropped, record.archive_name, reason);
}

void directory_recovery::remove_both(const copy_record& record, const std::string& record_name,
                                     const file_key& record_key, bool new_version_ours) {
    named_.erase(record.new_version_name);
    if (area_.remove(record_name, record_key)) {
        // Kept, the record still names the new version: that stays too.
        named_.insert(record.new_version_name);
        return;
    }
    area_.flush();
    if (new_version_ours && !area_.remove(record.new_version_name, record.new_version_key)) area_.flush();
}

void directory_recovery::temporary(const std::string& name) {
    entry_facts facts;
    if (area_.look(name, facts)) return;
    if (!facts.regular) return say(kind::not_ours, name, not_plain_file_text);
    area_file file;
    if (file.open(area_, name, false)) return;
    // Held: a live run's. Named by a record that stays: the only whole copy of its new version.
    if (!file.lock(lock_mode::exclusive, false) || named_.count(name) != 0) return;
    if (!run_key_) return say(kind::not_ours, name, no_run_key_text);
    if (const own_text* refusal = temporary_file_refusal(name, file.facts(), *run_key_)) {
        return say(kind::not_ours, name, refusal);
    }
    // Removed while this run holds its lock (and the run that made it, were it alive, would hold it).
    if (!area_.remove(name, file.facts().key)) {
        area_.flush();
        say(kind::temporary_removed, name);
    }
}

}  // namespace

void recover_replacements(const std::string& directory, const report_function& report) {
    // Names alone: an area of 20,000 archives would otherwise be looked at
    // entry by entry at every run for the few files of ours it may hold.
    std::vector<std::string> records, temporaries;
    for (const std::string& name : matching_names(in_directory(directory, "*.*"))) {
        if (is_replacement_file(name)) (is_record_name(name) ? records : temporaries).push_back(name);
    }
    if (records.empty() && temporaries.empty()) return;
    area_directory area;
    if (area.open(directory)) return;
    const std::optional<hash_key> run_key = user_run_key();
    directory_recovery recovery(area, run_key, report);
    for (const std::string& name : records) recovery.record(name);
    for (const std::string& name : temporaries) recovery.temporary(name);
}

void recover_replacements_beside(const std::string& archive_path, const report_function& report) {
    static std::set<std::string> recovered;
    const std::string directory = directory_part_of(replaced_file_path(archive_path));
    if (directory == directory_part_of(archive_path) || !recovered.insert(directory).second) return;
    recover_replacements(directory, report);
}
