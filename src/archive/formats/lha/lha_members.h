// The walk over an LHA archive's member headers through lhasa's library
// (and our own reading of the level 0 headers without a CRC-16 that it
// refuses), and the reading of one member's bytes through an lhasa decoder
// of its method, bounded, its length and CRC-16 checked.
// Uses liblhasa, byte_source and the common ground only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "description_lookup.h"
#include "lha_format.h"
#include "member_walk.h"

namespace lha {

// What the reading takes of a member's header, from lhasa's reading of it
// or from our own of a level 0 header without its CRC-16, and where the
// member's data is.
struct member {
    char method[format::common::method_size + 1] = {};
    std::uint64_t compressed_length = 0;
    std::uint64_t length = 0;
    std::optional<std::uint16_t> crc;  // none in a header without the field
    bool directory = false;
    std::string path;  // the directories, '/' after each; empty at the root
    std::string filename;
    std::uint64_t data_start = 0;
    std::uint64_t next_header = 0;
};

// Gives each member header from the first (at `start`) to `visit` in
// order; the end: the end of the file, the end mark, or bytes that open no
// header (see tail_at), or how the headers broke.
formats::walk_result walk_members(const formats::byte_source& bytes, std::uint64_t start,
                                  const formats::member_visitor<member>& visit);

// The member decoded, at most `bound` bytes, and checked.
formats::description_lookup read_member(const formats::byte_source& bytes, const member& header, std::size_t bound);

}  // namespace lha
