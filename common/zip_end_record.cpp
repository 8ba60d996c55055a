// End-of-central-directory record: lookup and comment rewriting.
#include "zip_end_record.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "whole_io_posix.h"

namespace {

constexpr std::uint32_t end_signature = 0x06054b50;
constexpr std::uint32_t zip64_locator_signature = 0x07064b50;
constexpr std::uint32_t zip64_end_signature = 0x06064b50;
constexpr std::uint32_t central_signature = 0x02014b50;
constexpr std::size_t end_record_size = 22;
constexpr std::size_t max_comment = 0xFFFF;

std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const unsigned char* p) { return le16(p) | (static_cast<std::uint32_t>(le16(p + 2)) << 16); }
std::uint64_t le64(const unsigned char* p) { return le32(p) | (static_cast<std::uint64_t>(le32(p + 4)) << 32); }

// Fills the directory fields from the ZIP64 end record that the locator before `end` points to.
bool read_zip64_fields(int fd, zip_end_record& end) {
    if (end.offset < 20) return false;
    unsigned char locator[20];
    if (!pread_whole(fd, locator, sizeof locator, end.offset - 20) || le32(locator) != zip64_locator_signature) {
        return false;
    }
    std::uint64_t record_offset = le64(locator + 8);
    unsigned char record[56];
    if (record_offset + sizeof record > end.offset - 20 || !pread_whole(fd, record, sizeof record, record_offset) ||
        le32(record) != zip64_end_signature) {
        return false;
    }
    end.entries = le64(record + 32);
    end.directory_size = le64(record + 40);
    end.directory_offset = le64(record + 48);
    return true;
}

bool consistent(int fd, zip_end_record& end, const unsigned char* record, std::uint64_t file_size) {
    end.comment_length = le16(record + 20);
    if (end.offset + end_record_size + end.comment_length > file_size) return false;
    end.entries = le16(record + 10);
    end.directory_size = le32(record + 12);
    end.directory_offset = le32(record + 16);
    if (end.directory_offset == 0xFFFFFFFFu || end.directory_size == 0xFFFFFFFFu || end.entries == 0xFFFF) {
        if (!read_zip64_fields(fd, end)) return false;
        end.zip64 = true;
    }
    return end.directory_size <= end.offset;
}

}  // namespace

std::optional<zip_end_record> find_zip_end_record(int fd) {
    struct stat info;
    if (fstat(fd, &info) != 0 || info.st_size < static_cast<off_t>(end_record_size)) return std::nullopt;
    const std::uint64_t file_size = static_cast<std::uint64_t>(info.st_size);
    const std::uint64_t tail_size = std::min<std::uint64_t>(file_size, end_record_size + max_comment);
    std::vector<unsigned char> tail(tail_size);
    if (!pread_whole(fd, tail.data(), tail.size(), file_size - tail_size)) return std::nullopt;
    for (std::size_t at = tail_size - end_record_size + 1; at-- > 0;) {
        if (le32(&tail[at]) != end_signature) continue;
        zip_end_record end;
        end.offset = file_size - tail_size + at;
        if (consistent(fd, end, &tail[at], file_size)) return end;
    }
    return std::nullopt;
}

bool write_zip_comment(int fd, const std::string& comment) {
    if (comment.size() > max_comment) {
        errno = EFBIG;
        return false;
    }
    std::optional<zip_end_record> end = find_zip_end_record(fd);
    if (!end) {
        errno = EINVAL;
        return false;
    }
    unsigned char length[2] = {static_cast<unsigned char>(comment.size() & 0xFF),
                               static_cast<unsigned char>(comment.size() >> 8)};
    const std::uint64_t comment_offset = end->offset + end_record_size;
    return pwrite_whole(fd, length, sizeof length, end->offset + 20) &&
           pwrite_whole(fd, comment.data(), comment.size(), comment_offset) &&
           ftruncate(fd, static_cast<off_t>(comment_offset + comment.size())) == 0;
}

std::optional<std::uint16_t> read_member_flags(int fd, std::uint64_t index) {
    std::optional<zip_end_record> end = find_zip_end_record(fd);
    if (!end || index >= end->entries) return std::nullopt;
    // Counted back from the end record, so that data put before the archive does not matter.
    std::uint64_t at = end->zip64 ? end->directory_offset : end->offset - end->directory_size;
    unsigned char header[46];
    for (std::uint64_t i = 0;; ++i) {
        if (!pread_whole(fd, header, sizeof header, at) || le32(header) != central_signature) return std::nullopt;
        if (i == index) return le16(header + 8);
        at += sizeof header + le16(header + 28) + le16(header + 30) + le16(header + 32);
    }
}
