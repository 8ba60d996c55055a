// Our own walk over a 7z archive's headers, from the published description
// of the 7z format (7-Zip's 7zFormat.txt): the members in order, with what
// libarchive does not tell before it has decoded them. libarchive holds the
// whole member list in memory (a 7z of 200,000 members with long names took
// 104 MiB), and it decodes a member typed as a symbolic link inside its
// header call, and the members it passes in a solid stream, whatever their
// type and size: the walk gives the reader what it needs to refuse such an
// archive before libarchive sees it, and to say when there is no
// description at all without it. An encoded header is decoded here (LZMA,
// LZMA2 or stored, as 7-Zip writes it) through liblzma.
// Uses byte_source, liblzma and the CRC helpers only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "byte_source.h"

// The largest decoded header read and the most members: the walk then
// holds at most some 12 MiB of header (and its packed form while it decodes
// it) and 13 bytes a member.
constexpr std::uint64_t max_seven_zip_header_size = 12 * 1024 * 1024;
constexpr std::uint64_t max_seven_zip_members = 400000;

enum class seven_zip_walk_end {
    listed,           // every member's header read
    encrypted_names,  // the header itself is encrypted (7z -mhe): no name can be known
    too_large,        // more header or members than the bounds above
    unsupported,      // a header packed by a method not read here: `reason`
    damaged,          // the headers break off or do not hold: `reason`
};

struct seven_zip_walk {
    seven_zip_walk_end end = seven_zip_walk_end::damaged;
    std::string reason;
    std::uint64_t header_size = 0;  // decoded
    std::uint64_t members = 0;
    // The first member at the root named FILE_ID.DIZ in any ASCII case that
    // is neither a directory nor a link, its index in header order.
    std::optional<std::uint64_t> description;
    std::uint64_t description_size = 0;
    bool description_encrypted = false;  // its folder is encrypted
    // The unpacked bytes of every member before it, of any type: what
    // libarchive may decode to reach it.
    std::uint64_t decoded_before = 0;
};

// Walks the headers of the archive whose signature is at `signature_offset`.
seven_zip_walk walk_seven_zip_headers(const byte_source& bytes, std::uint64_t signature_offset);
