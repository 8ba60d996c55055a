// The archive operations on our own ZIP reader, decoders and rewriter.
#include "builtin_archiver.h"

#include <cstring>
#include <ctime>
#include <optional>

#include "file_replacement.h"
#include "archive_formats.h"
#include "archive_opening.h"
#include "archive_texts.h"
#include "cp437.h"
#include "description_member.h"
#include "file_facts.h"
#include "format_texts.h"
#include "interrupts.h"
#include "member_decoder.h"
#include "platform_texts.h"
#include "working_file.h"
#include "zip_writer.h"
#include "zip_reader.h"

namespace {

// The rule for a ZIP member: its stored name (description_member.h).
bool is_description_member(const zip::zip_member& member) { return is_description_name(member.name); }

constexpr std::size_t max_comment_length = 0xFFFF;
// Stored data a 1 MiB description could need, with room for a method's overhead.
constexpr std::uint64_t max_stored_description = 2 * max_description_size + 65536;
constexpr std::uint16_t unix_system = 3;
constexpr std::uint32_t unix_type_mask = 0170000;
constexpr std::uint32_t unix_symbolic_link = 0120000;
constexpr std::uint32_t dos_directory = 0x10;

operation_result success() {
    operation_result result;
    result.ok = true;
    return result;
}

operation_result unreadable(message_text reason) { return refused(std::move(reason), extraction_status::unreadable); }

bool is_symbolic_link(const zip::zip_member& member) {
    return (member.version_made_by >> 8) == unix_system &&
           ((member.external_attributes >> 16) & unix_type_mask) == unix_symbolic_link;
}

// Why the member cannot be taken for a description; nothing when it can be decoded.
std::optional<message_text> unreadable_reason(const zip::zip_member& member) {
    if (is_symbolic_link(member)) return symbolic_link_text;
    if ((member.external_attributes & dos_directory) != 0 && member.size == 0) return description_is_directory_text;
    switch (zip::check_coding(member.method, member.flags)) {
    case codec::decode_status::encrypted:
        return own_words(formats::member_encrypted_text);
    case codec::decode_status::unsupported_method:
        return own_words(formats::method_not_supported(zip::method_name(member.method)));
    default:
        break;
    }
    if (member.size > max_description_size || member.compressed_size > max_stored_description) {
        return own_words(formats::member_too_large_text);
    }
    return std::nullopt;
}

// The member's data decoded, or why it cannot be read (unreadable).
operation_result decode_description(zip::archive_bytes& bytes, const zip::zip_member* member, byte_vector& data) {
    if (std::optional<message_text> reason = unreadable_reason(*member)) return unreadable(*reason);
    message_text reason;
    std::optional<zip::member_data> place = zip::read_local_header(bytes, *member, reason);
    if (!place) return unreadable(reason);
    byte_vector stored(static_cast<std::size_t>(member->compressed_size));
    if (bytes.read_at(place->data_offset, stored.data(), stored.size())) return unreadable(own_words(formats::member_damaged_text));
    zip::member_coding coding{member->method, member->flags, static_cast<std::size_t>(member->size), member->crc32};
    codec::decode_result decoded = zip::decode_member(coding, stored.data(), stored.size());
    if (decoded.status == codec::decode_status::bad_check) return unreadable(own_words(formats::member_damaged_crc_text));
    if (decoded.status != codec::decode_status::ok) return unreadable(own_words(formats::member_damaged_text));
    data = std::move(decoded.bytes);
    return success();
}

// Whether the archive begins with a ZIP signature (a local header, an end record or a spanning mark).
bool begins_with_zip_signature(zip::archive_bytes& bytes) {
    std::uint8_t start[4];
    if (bytes.size() < sizeof start || bytes.read_at(0, start, sizeof start)) return false;
    return zip::begins_with_signature(start, sizeof start);
}

// The archive's first root member named FILE_ID.DIZ in any case, decoded; or
// why there is none (absent) or it cannot be read (unreadable).
operation_result read_description(archive_file& archive, byte_vector& data, std::time_t* modified,
                                  description_formats formats) {
    if (!archive.is_open()) return cannot_open(archive.open_error());
    const zip::archive_reading& reading = archive.zip_reading();
    zip::archive_bytes& bytes = archive.bytes();
    // A ZIP archive from its first byte on is one; any other file may be of
    // another format, which its own first bytes tell.
    const bool plain_zip = reading.archive && reading.archive->first_member == 0;
    if (formats == description_formats::any && !plain_zip) {
        if (std::optional<operation_result> other = other_format_description(archive.file(), data)) {
            if (modified) *modified = archive.file().modification_time();
            return *other;
        }
    }
    if (!reading.archive) {
        // A file that is no archive has no description; one that is an archive and cannot be read is said.
        if (reading.reason != zip::not_an_archive) return refused(reading.reason, extraction_status::damaged_archive);
        if (begins_with_zip_signature(bytes)) {
            return refused(no_end_record_text, extraction_status::damaged_archive);
        }
        return refused(reading.reason);
    }
    for (const zip::zip_member& member : reading.archive->members) {
        if (!is_description_member(member)) continue;
        operation_result decoded = decode_description(bytes, &member, data);
        if (modified) *modified = time_of_local(unpack_dos_date_time({member.dos_date, member.dos_time}));
        return decoded;
    }
    return refused(no_description_text);
}

}  // namespace

operation_result builtin_read_description(archive_file& archive, description_formats formats, byte_vector& data,
                                          std::time_t* modified) {
    interrupt_deferral hold;
    operation_result found = read_description(archive, data, modified, formats);
    if (found.ok) found.status = extraction_status::extracted;
    return found;
}

namespace {

// The text of the working file with its date: the whole file, or its first
// 1 MiB and a byte when it is longer (`whole` false).
step_failure read_working_text(byte_vector& data, bool& whole, std::time_t& modified) {
    std::string text;
    if (step_failure failed = read_working_file(text, max_description_size, whole, modified)) return failed;
    data.assign(text.begin(), text.end());
    return std::nullopt;
}

// The comment that FILE_ID.DIZ gives: its text up to its first Ctrl-Z.
step_failure comment_of(const byte_vector& text, std::string& comment) {
    comment.assign(text.begin(), text.end());
    std::string::size_type end = comment.find(ctrl_z);
    if (end != std::string::npos) comment.resize(end);
    if (comment.size() > max_comment_length) return failure(description_too_long_for_comment_text);
    return std::nullopt;
}

// Whether the new version reads back as the archive written, its end record
// where it was put (before `trailing` bytes kept from the old archive): bytes
// kept before the archive could look like an end record whose comment reaches over the new one.
step_failure check_written(output_file& out, std::uint64_t trailing, const std::string& comment) {
    if (file_error error = out.finish_writes()) return failure(cannot_write_archive_text, error);
    // Read through the new version's own handle: it is the file written, whatever stands under its name.
    input_file file;
    file.read_through(out);
    zip::archive_bytes bytes(file);
    zip::archive_reading reading = zip::read_zip_archive(bytes);
    const std::uint64_t end_offset = out.position() - trailing - comment.size() - zip::format::end_record_size;
    if (!reading.archive || reading.archive->end_offset != end_offset) {
        return failure(new_archive_reads_otherwise_text);
    }
    return std::nullopt;
}

// Writes the new version: the old archive (none when `old` is null) with the
// new comment, and with FILE_ID.DIZ in place of its own when `add_member`.
step_failure write_new_version(zip::archive_bytes* old, const zip::zip_archive& archive, bool add_member,
                               const byte_vector& text, std::time_t modified, const std::string& comment,
                               output_file& out) {
    if (!add_member) return zip::write_with_comment(*old, archive, comment, out);
    const dos_date_time when = dos_date_time_of(modified);
    std::optional<zip::new_member> member = zip::deflated_member(description_file_name, text, when.date, when.time);
    if (!member) return failure(cannot_compress_description_text);
    return zip::write_with_member(old, archive, *member, comment, is_description_member, out);
}

// Whether the archive already holds what the change would write: the same
// comment, and with `add_member` a single root FILE_ID.DIZ of the same bytes,
// whatever its date (which each run would give anew). Then nothing is
// written, and the archive keeps its date.
bool holds_already(zip::archive_bytes& bytes, const zip::zip_archive& archive, bool add_member, const byte_vector& text,
                   const std::string& comment) {
    const std::uint8_t* old_comment = bytes.view(archive.end_offset + zip::format::end_record_size,
                                                 archive.comment_length);
    if (archive.comment_length != comment.size() || (!comment.empty() && old_comment == nullptr) ||
        (!comment.empty() && std::memcmp(comment.data(), old_comment, comment.size()) != 0)) {
        return false;
    }
    if (!add_member) return true;
    const zip::zip_member* description = nullptr;
    for (const zip::zip_member& member : archive.members) {
        if (!is_description_member(member)) continue;
        if (description != nullptr) return false;
        description = &member;
    }
    byte_vector data;
    return description != nullptr && description->size == text.size() &&
           decode_description(bytes, description, data).ok && data == text;
}

// Rewrites the archive into a new version beside it, which then takes its place.
operation_result rewrite_archive(archive_file& archive, bool add_member, const archive_change& change) {
    interrupt_deferral hold;
    byte_vector text;
    bool whole = true;
    std::time_t modified = 0;
    std::string comment;
    if (step_failure failed = read_working_text(text, whole, modified)) return refused(*failed);
    if (step_failure failed = comment_of(text, comment)) return refused(*failed);
    if (add_member && !whole) return refused(own_words(formats::member_too_large_text));

    // The old archive's structure is read before anything is written, so that a
    // file that is no archive stays, and one that needs no change is left alone.
    const bool opened = archive.is_open();
    const zip::zip_archive none;
    const zip::zip_archive* old = &none;
    if (opened) {
        const zip::archive_reading& reading = archive.zip_reading();
        if (!reading.archive) return refused(reading.reason);
        old = &*reading.archive;
        if (holds_already(archive.bytes(), *old, add_member, text, comment)) return success();
        const message_text damage = zip::check_local_headers(
            archive.bytes(), *old,
            add_member ? std::function<bool(const zip::zip_member&)>(is_description_member) : nullptr);
        if (!damage.empty()) return refused(damage);
    }
    file_replacement replacement;
    if (step_failure failed = replacement.begin(archive.path(), add_member, opened ? &archive.file() : nullptr)) {
        return refused(*failed);
    }
    const bool existed = replacement.replaces_existing();
    if (existed && !opened) return refused(failure(cannot_open_archive_text, archive.open_error()));
    if (!existed && opened) return refused(archive_changed_while_read_text);
    output_file& out = replacement.output();
    if (step_failure failed = write_new_version(existed ? &archive.bytes() : nullptr, *old, add_member, text, modified,
                                                comment, out)) {
        return refused(*failed);
    }
    const std::uint64_t trailing = existed ? old->file_size - old->after_end() : 0;
    // The old directory is done with: an archive of many members is not held twice.
    old = &none;
    archive.forget_reading();
    if (step_failure failed = check_written(out, trailing, comment)) return refused(*failed);
    if (change.modified) replacement.keep_modification_time(*change.modified);
    // Where the system replaces no file that is open (Windows), the archive's handle, and its lock, go now.
    archive.lock().yield_for_replacement();
    if (step_failure failed = replacement.commit()) return refused(*failed);
    return success();
}

}  // namespace

operation_result builtin_set_comment(archive_file& archive, const archive_change& change) {
    return rewrite_archive(archive, false, change);
}

operation_result builtin_add_description(archive_file& archive, const archive_change& change) {
    return rewrite_archive(archive, true, change);
}
