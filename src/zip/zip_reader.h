// The structure of a ZIP archive, read once and used both to find a member and
// to rewrite the archive: the end records (ZIP64 included), the central
// directory, the members' local headers, the data before the first member and
// the bytes after the end record. After PKWARE's application note; data put
// before the archive counts as Info-ZIP's unzip counts it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "file_io.h"
#include "zip_format.h"
#include "zip_texts.h"

namespace zip {

struct zip_member {
    std::uint64_t record_offset = 0;  // of its central-directory record in the file
    std::uint32_t record_length = 0;  // the whole record: name, extra field and comment included
    std::uint16_t version_made_by = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t dos_time = 0;
    std::uint16_t dos_date = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t size = 0;
    std::uint32_t external_attributes = 0;
    std::uint64_t local_offset = 0;        // of its local header in the file: the stated offset plus the shift
    std::uint32_t zip64_offset_field = 0;  // where in the record the ZIP64 extra field holds that offset; 0 for none
    std::uint64_t span_end = 0;            // where the next local header or the central directory starts
    std::string name;                      // as stored
};

struct zip_archive {
    std::uint64_t file_size = 0;
    // Bytes before the archive that its offsets do not count (a stub whose
    // offsets were not adjusted): every stated offset plus this is a place in the file.
    std::uint64_t shift = 0;
    std::uint64_t directory_offset = 0;  // in the file
    std::uint64_t directory_size = 0;
    std::uint64_t first_member = 0;  // the data before it is a stub, or nothing
    std::uint64_t end_offset = 0;    // of the end record
    std::array<std::uint8_t, format::end_record_size> end_record{};
    std::uint16_t comment_length = 0;
    bool zip64 = false;
    std::uint64_t zip64_end_offset = 0;  // of the ZIP64 end record, with its extensible data up to the locator
    std::uint32_t zip64_total_disks = 1;
    std::vector<zip_member> members;  // in the directory's order

    std::uint64_t after_end() const { return end_offset + format::end_record_size + comment_length; }
};

// The file being read, with its last 64 KiB and some of the bytes before
// them held in memory once read, so that a small archive is read in one go.
class archive_bytes {
public:
    explicit archive_bytes(const input_file& file) : file_(file) {}
    std::uint64_t size() const { return file_.size(); }
    const input_file& file() const { return file_; }
    file_error read_at(std::uint64_t offset, void* data, std::size_t size);
    // Holds [offset, offset + size) in memory and gives it; nothing on a read error.
    const std::uint8_t* view(std::uint64_t offset, std::size_t size);

private:
    const input_file& file_;
    std::unique_ptr<std::uint8_t[]> held_;  // not cleared before each read: it is read over whole
    std::size_t held_size_ = 0;
    std::size_t held_capacity_ = 0;
    std::uint64_t held_offset_ = 0;
};

struct archive_reading {
    std::optional<zip_archive> archive;
    message_text reason;  // why there is none; for a file without an end record, not_an_archive (zip_texts.h)
};

// The bytes at the file's end that read_zip_archive looks at first for the
// end record: enough for the comments of nearly every archive, so that a
// small archive is not read whole (and what a read-ahead asks for).
constexpr std::uint64_t first_tail_read = 8192 + format::end_record_size;

// Finds the end record and reads the central directory; reads no local header.
archive_reading read_zip_archive(archive_bytes& bytes);

// Whether a file's first `length` bytes begin with a ZIP signature: a local
// header, an empty archive's end record, or a spanning mark.
bool begins_with_signature(const std::uint8_t* head, std::size_t length);

struct member_data {
    std::uint64_t header_offset = 0;
    std::uint64_t data_offset = 0;
};
// Where the member's data starts, from its local header.
std::optional<member_data> read_local_header(archive_bytes& bytes, const zip_member& member, message_text& reason);

// Whether every member's local header agrees with its central record (the
// same name, a '/' and a '\\' taken alike, the same method, and without a
// data descriptor the same CRC and sizes), but those
// that `skip` passes over: the reason when one does not. A rewrite copies the
// other members' bytes unread, and would carry damage over.
message_text check_local_headers(archive_bytes& bytes, const zip_archive& archive,
                                const std::function<bool(const zip_member&)>& skip);

}  // namespace zip
