// Writing a changed ZIP archive: its comment replaced, or a new member put in
// place of the members a filter names and the comment replaced. Every other
// byte is copied as it was: the data before the first member, each kept
// member's local header, data and descriptor, each kept directory record
// (only its offset changes), and the bytes after the end record.
#pragma once

#include <functional>
#include <string>

#include "file_io.h"
#include "zip_reader.h"

namespace zip {

struct new_member {
    std::string name;
    byte_vector compressed;  // deflated
    std::uint32_t crc32 = 0;
    std::uint64_t size = 0;
    std::uint16_t dos_time = 0;
    std::uint16_t dos_date = 0;
};

// The member `name` holding `data`, deflated by zlib at its best compression.
std::optional<new_member> deflated_member(const std::string& name, const byte_vector& data, std::uint16_t dos_date,
                                          std::uint16_t dos_time);

// The archive read from `bytes` with its comment replaced: the old bytes up to
// the end record's comment length, the new length and comment, then what followed the old comment.
step_failure write_with_comment(archive_bytes& bytes, const zip_archive& archive, const std::string& comment,
                                output_file& out);

// Which members a change leaves out.
using member_filter = std::function<bool(const zip_member&)>;

// The archive read from `bytes` without the members `dropped` names, with
// `member` added after the others and the comment replaced. An archive that
// `bytes` does not hold (nullptr) gives a new one with the member alone.
step_failure write_with_member(archive_bytes* bytes, const zip_archive& archive, const new_member& member,
                               const std::string& comment, const member_filter& dropped, output_file& out);

}  // namespace zip
