// The platforms' common part of the safe replacement: the commit, the copy
// of the new version over the old file in place under a record on the disk,
// and the recovery by a later run of what a stopped run left.
#include "file_replacement.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "directory_search.h"
#include "path_lookup.h"
#include "file_facts.h"

namespace {

constexpr std::string_view temporary_prefix = ".ztools-";
constexpr std::string_view record_prefix = ".ztools-redo-";
constexpr std::size_t shortest_suffix = 6;  // mkstemp's
constexpr std::size_t longest_suffix = 8;   // the Windows temporaries'
constexpr std::string_view record_heading = "ztools copy in place 1";
constexpr std::size_t largest_record = 4096;

std::string in_directory(const std::string& directory, const std::string& name) {
    if (!directory.empty() && (directory.back() == path_separator || directory.back() == '/')) {
        return directory + name;
    }
    return directory + path_separator + name;
}

std::string name_part_of(const std::string& path) {
    const std::string::size_type separator = path.find_last_of(path_separator == '/' ? "/" : "\\/");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string failure_text(const std::string& what, file_error error) { return what + ": " + error_text(error); }

// --- The record of a copy in place.

struct copy_record {
    std::string archive_name;      // in the record's directory
    std::string new_version_name;  // the temporary, in the same directory
    file_key archive_key;
    std::uint64_t length = 0;
    std::optional<timespec> modified;
};

std::uint64_t text_check(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string hex_of(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (char c : bytes) {
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 0xF];
    }
    return hex;
}

std::optional<std::string> bytes_of(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    for (std::size_t at = 0; at < hex.size(); at += 2) {
        char pair[3] = {hex[at], hex[at + 1], 0};
        char* end = nullptr;
        const long value = std::strtol(pair, &end, 16);
        if (end != pair + 2) return std::nullopt;
        bytes += static_cast<char>(value);
    }
    return bytes;
}

std::string record_text(const copy_record& record) {
    std::string text = std::string(record_heading) + "\n";
    text += "archive " + hex_of(record.archive_name) + "\n";
    text += "new " + hex_of(record.new_version_name) + "\n";
    text += "device " + std::to_string(record.archive_key.device) + "\n";
    text += "inode " + std::to_string(record.archive_key.inode) + "\n";
    text += "length " + std::to_string(record.length) + "\n";
    if (record.modified) {
        text += "modified " + std::to_string(record.modified->tv_sec) + " " +
                std::to_string(record.modified->tv_nsec) + "\n";
    }
    return text + "check " + std::to_string(text_check(text)) + "\n";
}

bool read_number(const std::string& value, std::uint64_t& number) {
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) return false;
    number = std::strtoull(value.c_str(), nullptr, 10);
    return true;
}

// A name of the record's own directory: no separator, never "." or "..".
bool plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

// The record, or nothing when it is not whole (its run was stopped while
// writing it, before any byte of the archive was touched).
std::optional<copy_record> parse_record(const std::string& text) {
    const std::string::size_type check_at = text.rfind("check ");
    if (check_at == std::string::npos || text.empty() || text.back() != '\n') return std::nullopt;
    std::uint64_t check = 0;
    if (!read_number(text.substr(check_at + 6, text.size() - check_at - 7), check) ||
        check != text_check(std::string_view(text).substr(0, check_at))) {
        return std::nullopt;
    }
    copy_record record;
    bool has[5] = {};
    std::size_t at = 0;
    for (std::string::size_type end; (end = text.find('\n', at)) != std::string::npos && at < check_at; at = end + 1) {
        const std::string line = text.substr(at, end - at);
        const std::string::size_type space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (at == 0) {
            if (line != record_heading) return std::nullopt;
        } else if (key == "archive" || key == "new") {
            std::optional<std::string> name = bytes_of(value);
            if (!name || !plain_name(*name)) return std::nullopt;
            (key == "archive" ? record.archive_name : record.new_version_name) = *name;
            has[key == "archive" ? 0 : 1] = true;
        } else if (key == "device") {
            has[2] = read_number(value, record.archive_key.device);
        } else if (key == "inode") {
            has[3] = read_number(value, record.archive_key.inode);
        } else if (key == "length") {
            has[4] = read_number(value, record.length);
        } else if (key == "modified") {
            std::uint64_t seconds = 0, nanoseconds = 0;
            const std::string::size_type gap = value.find(' ');
            if (gap == std::string::npos || !read_number(value.substr(0, gap), seconds) ||
                !read_number(value.substr(gap + 1), nanoseconds) || nanoseconds >= 1000000000) {
                return std::nullopt;
            }
            timespec when{};
            when.tv_sec = static_cast<std::time_t>(seconds);
            when.tv_nsec = static_cast<long>(nanoseconds);
            record.modified = when;
        }
    }
    for (bool present : has) {
        if (!present) return std::nullopt;
    }
    return record;
}

std::optional<std::string> read_small_file(const std::string& path) {
    input_file file;
    if (file.open(path) || file.size() > largest_record) return std::nullopt;
    std::string text(static_cast<std::size_t>(file.size()), '\0');
    if (file.read_at(0, text.data(), text.size())) return std::nullopt;
    return text;
}

// Copies the whole of `from` over `to` from its start and cuts `to` there,
// dated `modified` when given, and flushes it.
file_error copy_whole(const input_file& from, output_file& to, const std::optional<timespec>& modified) {
    file_error error = to.copy_from(from, 0, from.size());
    if (!error) error = to.truncate();
    if (!error && modified) error = to.set_modification_time(*modified);
    if (!error) error = to.flush();
    return error;
}

}  // namespace

bool is_replacement_file(std::string_view name) {
    if (name.substr(0, temporary_prefix.size()) != temporary_prefix) return false;
    std::string_view suffix = name.substr(temporary_prefix.size());
    if (name.substr(0, record_prefix.size()) == record_prefix) suffix = name.substr(record_prefix.size());
    if (suffix.size() < shortest_suffix || suffix.size() > longest_suffix) return false;
    for (char c : suffix) {
        const bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alphanumeric) return false;
    }
    return true;
}

step_failure file_replacement::commit() {
    if (!existed_) {
        if (step_failure failed = prepare_new_file()) return failed;
    }
    if (existed_ && carry_metadata()) return copy_back();
    if (modified_) {
        if (file_error error = output_.set_modification_time(*modified_)) {
            return failure_text("cannot write the archive", error);
        }
    }
    if (file_error error = output_.flush()) return failure_text("cannot write the archive", error);
    // A run that waited for this file's lock works on what it finds then; one
    // that changed it meanwhile without a lock would be undone.
    if (existed_ && key_of(target_) != target_key_) return std::string("the archive was replaced meanwhile");
    return rename_into_place();
}

step_failure file_replacement::copy_back() {
    if (file_error error = output_.flush()) return failure_text("cannot write the archive", error);
    output_file original;
    if (file_error error = original.open_existing(target_)) return failure_text("cannot change the archive", error);
    if (!target_key_ || key_of(target_) != target_key_) return std::string("the archive was replaced meanwhile");

    // The record goes to the disk before the first byte of the archive is written.
    copy_record record{name_part_of(target_), name_part_of(output_.path()), *target_key_, output_.position(),
                       modified_};
    output_file record_file;
    const std::string text = record_text(record);
    file_error error = record_file.create_unique(directory_, std::string(record_prefix));
    if (!error && !lock_written_file(record_file)) error = file_error{EBUSY};
    if (!error) error = record_file.write(text.data(), text.size());
    if (!error) error = record_file.flush();
    if (!error) error = flush_directory(directory_);
    if (error) {
        if (!record_file.path().empty()) delete_file(record_file.path());
        return failure_text("cannot write the record of the copy in place", error);
    }
    const std::string record_path = record_file.path();

    if (step_failure failed = copy_over(original)) {
        if (temporary_kept_) return failed;
        // Nothing of the archive was written: the record goes, and the temporary with the object.
        delete_file(record_path);
        flush_directory(directory_);
        return failed;
    }
    // The archive is whole and on the disk: the record goes first, then the new version.
    delete_file(record_path);
    flush_directory(directory_);
    record_file.close();
    const std::string temporary = output_.path();
    output_.close();
    delete_file(temporary);
    flush_directory(directory_);
    temporary_kept_ = true;  // gone already
    return std::nullopt;
}

step_failure file_replacement::copy_over(output_file& original) {
    const std::uint64_t length = output_.position();
    input_file old_version;
    if (file_error error = old_version.open(target_)) return failure_text("cannot open the archive", error);
    const std::uint64_t old_size = old_version.size();
    old_version.close();
    input_file written;
    if (file_error error = written.open(output_.path())) return failure_text("cannot write the archive", error);
    // The room to finish is had before the first byte is overwritten: the
    // part past the old end is set aside, or where that cannot be, written
    // first. What lies within the old end is written over in place.
    if (length > old_size) {
        file_error error = original.reserve(old_size, length - old_size);
        if (error && reservation_unsupported(error)) {
            original.set_position(old_size);
            error = original.copy_from(written, old_size, length - old_size);
            if (!error) error = original.flush();
            if (error) {
                original.set_position(old_size);
                original.truncate();
            }
        }
        if (error) return failure_text("no room to write the archive in place", error);
    }
    original.set_position(0);
    if (file_error error = copy_whole(written, original, modified_)) {
        temporary_kept_ = true;
        return "cannot write the archive in place (" + error_text(error) + "); the next run finishes it from " +
               output_.path();
    }
    return std::nullopt;
}

void recover_replacements(const std::string& directory,
                          const std::function<void(const replacement_recovery&)>& report) {
    // Names alone: an area of 20,000 archives would otherwise be looked at
    // entry by entry at every run for the few files of ours it may hold.
    std::vector<std::string> records, temporaries;
    for (const std::string& name : matching_names(in_directory(directory, "*.*"))) {
        if (!is_replacement_file(name)) continue;
        (name.rfind(std::string(record_prefix), 0) == 0 ? records : temporaries).push_back(name);
    }
    std::set<std::string> named;  // temporaries that a record names: never orphans
    for (const std::string& name : records) {
        const std::string record_path = in_directory(directory, name);
        file_lock held = try_lock_file(record_path, lock_mode::exclusive);
        std::optional<std::string> text = read_small_file(record_path);
        std::optional<copy_record> record = text ? parse_record(*text) : std::nullopt;
        if (record) named.insert(record->new_version_name);
        if (!held.held() || !text) continue;  // its run is still at work
        if (!record) {
            // Stopped while it was written: the copy never began.
            delete_file(record_path);
            continue;
        }
        const std::string archive = in_directory(directory, record->archive_name);
        const std::string new_version = in_directory(directory, record->new_version_name);
        replacement_recovery event{replacement_recovery::kind::finished, archive, {}};
        input_file written;
        output_file original;
        file_lock archive_lock = lock_file(archive, lock_mode::exclusive, nullptr);
        file_error error;
        if (key_of(archive) != std::optional<file_key>(record->archive_key)) {
            event.reason = "the archive is no longer the file that was being changed";
        } else if ((error = written.open(new_version)) || written.size() != record->length) {
            event.reason = error ? failure_text("cannot read its new version", error)
                                 : std::string("its new version is not whole");
        } else if ((error = original.open_existing(archive)) || (error = copy_whole(written, original, record->modified))) {
            event.reason = failure_text("cannot write the archive", error);
        }
        if (!event.reason.empty()) event.what = replacement_recovery::kind::cannot_finish;
        report(event);
        if (error) continue;  // kept, for the next run to try again
        // Done, or nothing left to do: the record goes first, then the new version.
        delete_file(record_path);
        flush_directory(directory);
        written.close();
        delete_file(new_version);
        flush_directory(directory);
        named.erase(record->new_version_name);
    }
    for (const std::string& name : temporaries) {
        if (named.count(name) != 0) continue;
        const std::string path = in_directory(directory, name);
        file_lock held = try_lock_file(path, lock_mode::exclusive);
        if (!held.held()) continue;
        if (!delete_file(path)) report({replacement_recovery::kind::temporary_removed, path, {}});
    }
}
