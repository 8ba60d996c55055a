// Our own walk over a 7z archive's headers (seven_zip_format.h): the
// members in order, with what libarchive does not tell before it has
// decoded them. libarchive holds the whole member list in memory (a 7z of
// 200,000 members with long names took 104 MiB), and it decodes a member
// typed as a symbolic link inside its header call, and the members it
// passes in a solid stream, whatever their type and size: the walk gives
// the reader what it needs to refuse such an archive before libarchive sees
// it, and to say when there is no description at all without it. An
// encoded header is decoded here (LZMA, LZMA2 or stored, as 7-Zip writes
// it) through liblzma. Uses byte_source, liblzma and the codec layer only.
#pragma once

#include <cstdint>

#include "byte_source.h"
#include "member_walk.h"

namespace seven_zip {

// The largest decoded header read and the most members: the walk then
// holds at most some 12 MiB of header (and its packed form while it decodes
// it) and 13 bytes a member.
constexpr std::uint64_t max_header_size = 12 * 1024 * 1024;
constexpr std::uint64_t max_members = 400000;

// A member as the header lists it; its name is not kept, only whether it
// names the description (FILE_ID.DIZ in any ASCII case, at the root).
struct member {
    std::uint64_t index = 0;  // in header order, as libarchive lists it
    bool named_as_description = false;
    bool directory = false;
    bool link = false;
    std::uint64_t size = 0;  // unpacked
    bool encrypted = false;  // its folder is encrypted
};

// What the walk read of the header, for the memory libarchive would take.
struct header_facts {
    std::uint64_t header_size = 0;  // decoded
    std::uint64_t members = 0;
};

// Gives each member of the archive whose signature is at
// `signature_offset` to `visit` in order, once the whole header is read;
// `facts` (when given) then holds its size and member count. The walk ends
// damaged where the header breaks off or does not hold, and when it is
// encrypted (7z -mhe: formats::encrypted_names), packed by a method not read
// here, or over the bounds above.
formats::walk_result walk_members(const formats::byte_source& bytes, std::uint64_t signature_offset,
                                  const formats::member_visitor<member>& visit, header_facts* facts = nullptr);

}  // namespace seven_zip
