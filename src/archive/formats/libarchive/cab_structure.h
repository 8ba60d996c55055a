// Our own walk over a CAB archive's file entries and data blocks, from
// Microsoft's published description of the cabinet format: the members in
// order with their stored names and MS-DOS times, and the check of the
// blocks that hold one member. libarchive checks a block's checksum only
// when it has read the block to its end, which may lie past the member.
// Uses byte_source only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "byte_source.h"

struct cab_file_entry {
    std::string name;  // as stored, '\' between directories
    std::uint32_t size = 0;
    std::uint32_t folder_offset = 0;  // where its data starts in its folder's unpacked data
    std::uint16_t folder = 0;
    std::uint16_t dos_date = 0;
    std::uint16_t dos_time = 0;
};

struct cab_walk {
    std::vector<cab_file_entry> files;  // up to and with the first description member
    bool found_description = false;
    std::string broken;  // how the structure breaks, when it does
};

cab_walk walk_cab_files(const byte_source& bytes);

// The checksums of the data blocks that hold the member: "" when they are
// right (or not kept), else why not ("damaged (CRC)", "damaged", "method
// multivolume not supported").
std::string check_cab_member_blocks(const byte_source& bytes, const cab_file_entry& member);
