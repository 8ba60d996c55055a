// Our own walk over a CAB archive's file entries and data blocks
// (cab_format.h): the members in order with their stored names, and the
// check of the blocks that hold one member. libarchive checks a block's
// checksum only when it has read the block to its end, which may lie past
// the member. Uses byte_source only.
#pragma once

#include <cstdint>
#include <string>

#include "byte_source.h"
#include "member_walk.h"

namespace cab {

struct member {
    std::uint32_t index = 0;  // in the file list, as libarchive lists it
    std::string name;         // as stored, '\' between directories
    std::uint32_t size = 0;
    std::uint32_t folder_offset = 0;  // where its data starts in its folder's unpacked data
    std::uint16_t folder = 0;
};

// Gives each file entry to `visit` in order.
formats::walk_result walk_members(const formats::byte_source& bytes, const formats::member_visitor<member>& visit);

// The checksums of the data blocks that hold the member: "" when they are
// right (or not kept), else why not ("damaged (CRC)", "damaged", "method
// multivolume not supported").
std::string check_member_blocks(const formats::byte_source& bytes, const member& entry);

}  // namespace cab
