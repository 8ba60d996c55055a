// The rewriter of ZIP archives for a new comment or a new FILE_ID.DIZ.
#include "zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <numeric>

#include "byte_order.h"
#include "crc.h"
#include "platform_texts.h"

namespace zip {

using namespace format;

namespace {

// Writes the changed archive front to back into an output_file, so that the output's position
// gives each new offset. write_with_comment replaces only the tail of the end record.
// write_with_member first checks the kept members, copies their spans in file order through
// span_copier, appends the member made by deflated_member, then writes the directory, the ZIP64
// records when needed and the end record. Offsets are stored less archive.shift, the inverse of
// what the reader added. A failure returns at once and leaves in the output what was already
// written.
constexpr std::uint16_t version_20 = 20;
constexpr std::uint16_t version_45 = 45;
// The high byte 0 stands for MS-DOS, the low byte 0x14 for version 2.0.
constexpr std::uint16_t made_by_msdos_20 = 0x0014;
constexpr std::uint32_t archive_attribute = 0x20;
constexpr std::uint16_t method_deflated = 8;
constexpr int deflate_memory_level = 8;  // zlib's default

// Turns "no error" into an empty step_failure, so that a function can return its last write
// directly.
step_failure write_failure(file_error error) {
    if (!error) return std::nullopt;
    return failure(::cannot_write_archive_text, error);
}

// Copies spans of the old file, joining the spans that follow one another.
class span_copier {
public:
    span_copier(const input_file* from, output_file& out) : from_(from), out_(out) {}
    // Where a span added now will lie in the output.
    std::uint64_t next_position() const { return out_.position() + length_; }
    // Only lengthens the pending span when the new one starts where it ends: (0, 100) then (100,
    // 50) becomes one copy of 150 bytes, while (200, 10) after them first writes those 150.
    void add(std::uint64_t offset, std::uint64_t length) {
        if (length == 0) return;
        if (length_ > 0 && offset != offset_ + length_) flush();
        if (length_ == 0) offset_ = offset;
        length_ += length;
    }
    // With nothing pending, from_ is not touched, which is what lets it be null for a new archive.
    // The length goes back to 0 even after a failed copy, so the same span is not written twice.
    file_error flush() {
        file_error error = length_ > 0 ? out_.copy_from(*from_, offset_, length_) : file_error{};
        length_ = 0;
        return error;
    }

private:
    const input_file* from_;
    output_file& out_;
    // Means something only while length_ is above 0; add() sets it anew after a flush.
    std::uint64_t offset_ = 0;
    std::uint64_t length_ = 0;
};

// The fields from the method to the name's length, which both headers hold
// alike and in the same order: `p` is where the header's method field is.
void put_member_fields(std::uint8_t* p, const new_member& member) {
    // Offsets are taken relative to the method field, since the two headers place it differently:
    // the time is at 10 in a local header with the method at 8, and at 12 in a central record with
    // the method at 10. Both give 2.
    codec::put_le16(p, method_deflated);
    codec::put_le16(p + local::time - local::method, member.dos_time);
    codec::put_le16(p + local::date - local::method, member.dos_date);
    codec::put_le32(p + local::crc32 - local::method, member.crc32);
    codec::put_le32(p + local::compressed_size - local::method, static_cast<std::uint32_t>(member.compressed.size()));
    codec::put_le32(p + local::size_field - local::method, static_cast<std::uint32_t>(member.size));
    codec::put_le16(p + local::name_length - local::method, static_cast<std::uint16_t>(member.name.size()));
}

// The flags and the extra field's length are not set, so the code relies on the header starting as
// zeros: no data descriptor follows, and the CRC and sizes stand in the header itself.
byte_vector local_header(const new_member& member) {
    byte_vector header(local_header_size);
    std::uint8_t* p = header.data();
    codec::put_le32(p + local::signature, local_signature);
    codec::put_le16(p + local::version_needed, version_20);
    put_member_fields(p + local::method, member);
    header.insert(header.end(), member.name.begin(), member.name.end());
    return header;
}

byte_vector central_record(const new_member& member, std::uint64_t stated_offset) {
    // max32 itself counts as too large, because in the 32-bit field it is the mark that sends a
    // reader to the ZIP64 extra field.
    const bool zip64 = stated_offset >= max32;
    byte_vector record(central_header_size);
    std::uint8_t* p = record.data();
    constexpr std::size_t zip64_extra_size = extra::header_size + extra::zip64_value_size;
    codec::put_le32(p + central::signature, central_signature);
    codec::put_le16(p + central::made_by, made_by_msdos_20);
    codec::put_le16(p + central::version_needed, zip64 ? version_45 : version_20);
    put_member_fields(p + central::method, member);
    codec::put_le16(p + central::extra_length, zip64 ? zip64_extra_size : 0);
    codec::put_le32(p + central::external_attributes, archive_attribute);
    codec::put_le32(p + central::local_offset, zip64 ? static_cast<std::uint32_t>(max32) : static_cast<std::uint32_t>(stated_offset));
    record.insert(record.end(), member.name.begin(), member.name.end());
    // The extra field holds the offset alone, since only the offset's 32-bit field is at its
    // maximum. It comes after the name, and its 12 bytes (id 2, length 2, value 8) are those
    // announced in extra_length.
    if (zip64) {
        std::uint8_t field[zip64_extra_size];
        codec::put_le16(field + extra::id, zip64_extra_id);
        codec::put_le16(field + extra::length, extra::zip64_value_size);
        codec::put_le64(field + extra::header_size, stated_offset);
        record.insert(record.end(), field, field + sizeof field);
    }
    return record;
}

// A kept directory record as it was, with its local-header offset moved.
step_failure moved_record(archive_bytes& bytes, const zip_member& member, std::uint64_t stated_offset,
                          byte_vector& record) {
    // The pointer leads into the window held by `bytes`, which a later view may refill; the record
    // is therefore copied before it is changed.
    const std::uint8_t* old = bytes.view(member.record_offset, member.record_length);
    if (old == nullptr) return failure(cannot_read_directory_text);
    record.assign(old, old + member.record_length);
    // A record with a ZIP64 offset keeps it there even when the new value is small, as its 32-bit
    // field still points to it. A record without one keeps its length, so an offset of max32 or
    // more has no place and ends the rewrite.
    if (member.zip64_offset_field != 0) codec::put_le64(record.data() + member.zip64_offset_field, stated_offset);
    else if (stated_offset < max32) codec::put_le32(record.data() + central::local_offset, static_cast<std::uint32_t>(stated_offset));
    else return failure(archive_too_large_text);
    return std::nullopt;
}

struct directory_place {
    std::uint64_t entries = 0;
    std::uint64_t offset = 0;  // stated
    std::uint64_t size = 0;
};

// The ZIP64 end record and its locator: the old record with its counts and
// offsets changed (its extensible data kept), or a new one.
step_failure write_zip64_end(archive_bytes* bytes, const zip_archive& archive, const directory_place& directory,
                             output_file& out) {
    byte_vector record(zip64_end_size);
    if (bytes != nullptr && archive.zip64) {
        // The locator lies just before the end record, so the old ZIP64 record runs from its own
        // start to there. With the end record at 1000, a 20-byte locator and a start at 900, 80
        // bytes are read: 56 fixed and 24 of extensible data. The length is unchanged, so the
        // record's own size field still holds.
        record.resize(archive.end_offset - zip64_locator_size - archive.zip64_end_offset);
        if (file_error error = bytes->read_at(archive.zip64_end_offset, record.data(), record.size())) {
            return write_failure(error);
        }
    } else {
        codec::put_le32(record.data() + zip64_end::signature, zip64_end_signature);
        // The size field leaves out the signature and itself: 56 - 12 = 44.
        codec::put_le64(record.data() + zip64_end::record_size, zip64_end::size - zip64_end::counted_from);
        codec::put_le16(record.data() + zip64_end::made_by, version_45);
        codec::put_le16(record.data() + zip64_end::version_needed, version_45);
    }
    codec::put_le64(record.data() + zip64_end::disk_entries, directory.entries);
    codec::put_le64(record.data() + zip64_end::entries, directory.entries);
    codec::put_le64(record.data() + zip64_end::directory_size, directory.size);
    codec::put_le64(record.data() + zip64_end::directory_offset, directory.offset);
    // Holds only because this record is written directly after the directory; anything written
    // between them would make the locator point to the wrong place.
    const std::uint64_t stated_record = directory.offset + directory.size;
    std::uint8_t found_at[locator::size] = {};
    codec::put_le32(found_at + locator::signature, zip64_locator_signature);
    codec::put_le64(found_at + locator::end_offset, stated_record);
    codec::put_le32(found_at + locator::total_disks, archive.zip64 ? archive.zip64_total_disks : 1);
    if (file_error error = out.write(record.data(), record.size())) return write_failure(error);
    return write_failure(out.write(found_at, sizeof found_at));
}

// The end record: the old one's fields with the new counts, place and comment;
// a field at its maximum stays so, leaving the value to the ZIP64 end record.
step_failure write_end_record(const zip_archive& archive, const directory_place& directory, bool zip64,
                              const std::string& comment, output_file& out) {
    // Starting from the old record keeps its disk numbers. For a new archive the array is all
    // zeros, hence the signature is put in either way.
    std::array<std::uint8_t, end_record_size> record = archive.end_record;
    codec::put_le32(record.data() + end::signature, end_signature);
    auto field16 = [&](std::size_t at, std::uint64_t value) {
        // 10 entries in a ZIP64 archive whose old field read max16 are written as max16 again;
        // without ZIP64 they are written as 10. A value that reaches the maximum by itself has
        // already made write_with_member choose ZIP64.
        const bool saturated = value >= max16 || (zip64 && codec::le16(&archive.end_record[at]) == max16);
        codec::put_le16(record.data() + at, static_cast<std::uint16_t>(saturated ? max16 : value));
    };
    auto field32 = [&](std::size_t at, std::uint64_t value) {
        const bool saturated = value >= max32 || (zip64 && codec::le32(&archive.end_record[at]) == max32);
        codec::put_le32(record.data() + at, static_cast<std::uint32_t>(saturated ? max32 : value));
    };
    field16(end::disk_entries, directory.entries);
    field16(end::entries, directory.entries);
    field32(end::directory_size, directory.size);
    field32(end::directory_offset, directory.offset);
    // The cast loses nothing, as write_with_member has refused a comment longer than max_comment.
    codec::put_le16(record.data() + end::comment_length, static_cast<std::uint16_t>(comment.size()));
    if (file_error error = out.write(record.data(), record.size())) return write_failure(error);
    return write_failure(out.write(comment.data(), comment.size()));
}

}  // namespace

std::optional<new_member> deflated_member(const std::string& name, const byte_vector& data, std::uint16_t dos_date,
                                          std::uint16_t dos_time) {
    new_member member;
    member.name = name;
    member.size = data.size();
    member.crc32 = codec::crc32_of(data.data(), data.size());
    member.dos_date = dos_date;
    member.dos_time = dos_time;
    z_stream stream{};
    // The size is tested first, so a refused input leaves no zlib state to free, and the 32-bit
    // size fields can hold what passes. Negative window bits give raw deflate data, without zlib's
    // header and checksum, as ZIP stores it.
    if (data.size() >= max32 || deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, deflate_memory_level,
                                             Z_DEFAULT_STRATEGY) != Z_OK) {
        return std::nullopt;
    }
    // Room for the worst case lets a single deflate call with Z_FINISH end the stream; the buffer
    // is cut to the real length afterwards.
    member.compressed.resize(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = member.compressed.data();
    stream.avail_out = static_cast<uInt>(member.compressed.size());
    const int status = deflate(&stream, Z_FINISH);
    member.compressed.resize(stream.total_out);
    deflateEnd(&stream);
    // Any other status means that the stream is incomplete. Empty data still ends properly, with a
    // short deflate stream.
    if (status != Z_STREAM_END) return std::nullopt;
    return member;
}

step_failure write_with_comment(archive_bytes& bytes, const zip_archive& archive, const std::string& comment,
                                output_file& out) {
    if (comment.size() > max_comment) return failure(comment_too_long_text);
    std::uint8_t length[2];
    codec::put_le16(length, static_cast<std::uint16_t>(comment.size()));
    const input_file& file = bytes.file();
    // Stops just before the two length bytes. With the end record at 1000 and the length field at
    // 20 in it, 1020 bytes are copied; after an old comment of 5 bytes the copy resumes at 1027.
    // Everything the offsets point to comes earlier, so none changes.
    if (file_error error = out.copy_from(file, 0, archive.end_offset + end::comment_length)) return write_failure(error);
    if (file_error error = out.write(length, sizeof length)) return write_failure(error);
    if (file_error error = out.write(comment.data(), comment.size())) return write_failure(error);
    return write_failure(out.copy_from(file, archive.after_end(), archive.file_size - archive.after_end()));
}

step_failure write_with_member(archive_bytes* bytes, const zip_archive& archive, const new_member& member,
                               const std::string& comment, const member_filter& dropped, output_file& out) {
    if (comment.size() > max_comment) return failure(comment_too_long_text);
    // Indexes in the order of the local headers, which may differ from the directory's order.
    // Copying in that order lets neighbouring spans join. `dropped` is asked again in each pass
    // below and must give the same answer for a member every time.
    std::vector<std::size_t> file_order(archive.members.size());
    std::iota(file_order.begin(), file_order.end(), 0);
    std::sort(file_order.begin(), file_order.end(), [&](std::size_t a, std::size_t b) {
        return archive.members[a].local_offset < archive.members[b].local_offset;
    });
    // Every kept member must start where the directory says, since its bytes go over unread.
    // Four bytes each, read alone: a held window would read a small archive whole.
    for (std::size_t index : file_order) {
        const zip_member& kept = archive.members[index];
        if (dropped(kept)) continue;
        std::uint8_t signature[sizeof local_signature];
        // A failed read counts as a wrong signature. This pass ends before the first write, so a
        // bad header is found while the output is untouched. With `bytes` null the archive must
        // have no members, or this would dereference null.
        if (bytes->read_at(kept.local_offset, signature, sizeof signature) || codec::le32(signature) != local_signature) {
            return failure(local_header_damaged_text);
        }
    }
    span_copier copier(bytes ? &bytes->file() : nullptr, out);
    copier.add(0, archive.first_member);
    // Indexed as the directory is, though filled in file order, so that the directory pass can
    // find each offset.
    std::vector<std::uint64_t> new_offsets(archive.members.size());
    for (std::size_t index : file_order) {
        const zip_member& old = archive.members[index];
        if (dropped(old)) {
            // Ends the span before the gap, here where a failed copy can be returned.
            if (file_error error = copier.flush()) return write_failure(error);
            continue;
        }
        // Taken before add(), which moves the position. With a shift of 100 and a 100-byte stub,
        // if the member at 100 to 300 is dropped, the next one lands at 100 and its stated offset
        // is 0.
        new_offsets[index] = copier.next_position() - archive.shift;
        // Runs to the next local header or the directory, and so takes in a data descriptor, whose
        // length need not be known.
        copier.add(old.local_offset, old.span_end - old.local_offset);
    }
    // The pending span must be out before out.position() is read for the new member.
    if (file_error error = copier.flush()) return write_failure(error);

    const std::uint64_t member_offset = out.position() - archive.shift;
    byte_vector header = local_header(member);
    if (file_error error = out.write(header.data(), header.size())) return write_failure(error);
    if (file_error error = out.write(member.compressed.data(), member.compressed.size())) return write_failure(error);

    directory_place directory;
    directory.offset = out.position() - archive.shift;
    byte_vector record;
    // Kept records stay in the directory's order, whatever the order of their data; the new
    // member's record comes last.
    for (std::size_t index = 0; index < archive.members.size(); ++index) {
        if (dropped(archive.members[index])) continue;
        if (step_failure failed = moved_record(*bytes, archive.members[index], new_offsets[index], record)) {
            return failed;
        }
        if (file_error error = out.write(record.data(), record.size())) return write_failure(error);
        ++directory.entries;
    }
    record = central_record(member, member_offset);
    if (file_error error = out.write(record.data(), record.size())) return write_failure(error);
    ++directory.entries;
    // The shift is already taken off directory.offset, so it cancels out here and leaves the bytes
    // written since the directory began.
    directory.size = out.position() - archive.shift - directory.offset;

    // A ZIP64 archive stays one even if it shrinks. The limits are inclusive because the maximum
    // is itself the mark: 65535 entries already need ZIP64. A new member's offset of max32 or more
    // needs no test of its own, as the directory lies after it.
    const bool zip64 = archive.zip64 || directory.entries >= max16 || directory.size >= max32 ||
                       directory.offset >= max32;
    if (zip64) {
        if (step_failure failed = write_zip64_end(bytes, archive, directory, out)) return failed;
    }
    if (step_failure failed = write_end_record(archive, directory, zip64, comment, out)) return failed;
    // A new archive has no old bytes to carry over, and neither has a file that stops at its
    // comment.
    if (bytes == nullptr || archive.file_size <= archive.after_end()) return std::nullopt;
    return write_failure(out.copy_from(bytes->file(), archive.after_end(), archive.file_size - archive.after_end()));
}

}  // namespace zip
