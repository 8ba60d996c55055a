// The platforms' common part of the safe replacement: the commit, and the
// copy of the new version over the old file in place under its record
// (invariants P1-P4 in file_replacement.h).
#include "file_replacement.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "area_entry.h"
#include "platform_texts.h"
#include "replacement_record.h"
#include "user_state.h"

namespace {

constexpr std::size_t transfer_size = 1 << 20;

// Copies the whole of `from` over `to` from its start and cuts `to` there,
// dated `modified` when given, and flushes it.
file_error copy_whole(const input_file& from, output_file& to, const std::optional<timespec>& modified) {
    file_error error = to.copy_from(from, 0, from.size());
    if (!error) error = to.truncate();
    if (!error && modified) error = to.set_modification_time(*modified);
    if (!error) error = to.flush();
    return error;
}

// Reads `file` whole in parts, giving each part and its offset to `take`.
file_error read_in_parts(const input_file& file, const std::function<void(std::uint64_t, const char*, std::size_t)>& take) {
    std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), transfer_size)));
    for (std::uint64_t at = 0; at < file.size();) {
        const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(file.size() - at, buffer.size()));
        if (file_error error = file.read_at(at, buffer.data(), part)) return error;
        take(at, buffer.data(), part);
        at += part;
    }
    return {};
}

}  // namespace

step_failure file_replacement::commit() {
    if (!existed_) {
        if (step_failure failed = prepare_new_file()) return failed;
    }
    if (existed_ && carry_metadata()) return copy_back();
    if (modified_) {
        if (file_error error = output_.set_modification_time(*modified_)) {
            return failure(cannot_write_archive_text, error);
        }
    }
    if (file_error error = output_.flush()) return failure(cannot_write_archive_text, error);
    return rename_into_place();
}

step_failure file_replacement::copy_back() {
    if (file_error error = output_.flush()) return failure(cannot_write_archive_text, error);
    output_file original;
    if (file_error error = original.open_existing(target_)) return failure(cannot_change_archive_text, error);
    if (!target_key_ || key_of_open(original.native_handle()) != *target_key_) {
        return failure(archive_replaced_meanwhile_text);
    }
    output_file record_file;
    if (step_failure failed = write_record(original, record_file)) {
        if (!record_file.path().empty()) record_file.remove_name();
        return failed;
    }
    if (step_failure failed = copy_over(original)) {
        if (temporary_kept_) return failed;
        // Nothing of the archive was written: the record goes, and the temporary with the object.
        record_file.remove_name();
        flush_directory(directory_);
        return failed;
    }
    // The archive is whole and on the disk: the record goes first, then the new version (P4),
    // each removed while it is still open and locked (P1).
    record_file.remove_name();
    flush_directory(directory_);
    record_file.close();
    output_.remove_name();
    output_.close();
    flush_directory(directory_);
    temporary_kept_ = true;  // gone already
    return std::nullopt;
}

step_failure file_replacement::write_record(output_file& original, output_file& record_file) {
    step_failure no_key;
    const std::optional<hash_key> run_key = user_run_key(&no_key);
    if (!run_key) return failure(copy_in_place_needs_key_text + own_words(" (") + no_key->text() + own_words(")"));
    copy_record record;
    area_directory directory;
    if (file_error error = directory.open(directory_)) return failure(cannot_open_directory_text + as_value(directory_), error);
    record.directory = directory.key();
    record.archive_name = name_part_of(target_);
    record.archive_key = key_of_open(original.native_handle());
    record.new_version_name = name_part_of(output_.path());
    record.new_version_key = key_of_open(output_.native_handle());
    record.new_length = output_.position();
    record.modified = modified_;
    // The old version unit by unit, as it stands under this run's lock, and the new one whole.
    input_file old_version, new_version;
    file_error error = old_version.open(target_);
    if (error) return failure(cannot_open_archive_text, error);
    if (key_of_open(old_version.native_handle()) != record.archive_key) {
        return failure(archive_replaced_meanwhile_text);
    }
    record.old_length = old_version.size();
    if (record.old_length > largest_copy_in_place) return failure(copy_in_place_too_large_text);
    record.old_piece_hashes.reserve(static_cast<std::size_t>(old_pieces(record.old_length, record.new_length)));
    // Parts are read at multiples of a unit: no piece lies across two.
    error = read_in_parts(old_version, [&](std::uint64_t at, const char* data, std::size_t size) {
        for (std::uint64_t piece = at; piece < at + size;) {
            const std::uint64_t end = std::min(piece_end(piece, record.old_length, record.new_length), at + size);
            const std::uint64_t index = record.old_piece_hashes.size();
            record.old_piece_hashes.push_back(piece_hash(*run_key, index, data + (piece - at), end - piece));
            piece = end;
        }
    });
    if (error) return failure(cannot_read_archive_text, error);
    if ((error = new_version.open(output_.path()))) return failure(cannot_write_archive_text, error);
    keyed_hasher whole(*run_key);
    error = read_in_parts(new_version, [&](std::uint64_t, const char* data, std::size_t size) { whole.add(data, size); });
    if (!error && new_version.size() != record.new_length) error = truncated_data_error();
    if (error) return failure(cannot_write_archive_text, error);
    record.new_version_hash = whole.finish();

    // The record goes to the disk, its entry too, before the first byte of the archive is written (P3).
    const std::string bytes = record_bytes(record, *run_key);
    error = record_file.create_unique(directory_, std::string(record_prefix), &*run_key);
    if (!error) error = record_file.write(bytes.data(), bytes.size());
    if (!error) error = record_file.flush();
    if (!error) error = directory.flush();
    if (error) return failure(cannot_write_record_text, error);
    return std::nullopt;
}

step_failure file_replacement::copy_over(output_file& original) {
    const std::uint64_t length = output_.position();
    input_file old_version;
    if (file_error error = old_version.open(target_)) return failure(cannot_open_archive_text, error);
    const std::uint64_t old_size = old_version.size();
    old_version.close();
    input_file written;
    if (file_error error = written.open(output_.path())) return failure(cannot_write_archive_text, error);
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
        if (error) return failure(no_room_in_place_text, error);
    }
    original.set_position(0);
    if (file_error error = copy_whole(written, original, modified_)) {
        temporary_kept_ = true;
        return failure(copy_in_place_stopped_text + as_value(error_text(error)) + next_run_finishes_from_text +
                       as_value(output_.path()));
    }
    return std::nullopt;
}
