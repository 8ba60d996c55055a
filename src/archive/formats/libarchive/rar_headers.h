// Our own walk over the block headers of a RAR archive, RAR 1.5-4.x and
// RAR 5 (rar_format.h): the file headers in order, with what libarchive
// does not tell of them (the version needed to unpack, the stored CRC, the
// solid and encrypted flags). Uses byte_source and the codec layer only.
#pragma once

#include <cstdint>
#include <string>

#include "byte_source.h"
#include "member_walk.h"

namespace rar {

enum class generation { rar4, rar5 };

struct member {
    std::string name;             // as stored; RAR 4: the name before a Unicode part
    bool directory = false;
    bool encrypted = false;
    bool solid = false;           // continues the solid stream of the members before it
    bool stored = false;          // kept without compression
    unsigned unpack_version = 0;  // RAR 4: the version needed to unpack (15, 20, 26, 29); RAR 5: the algorithm (0, 1)
    bool has_crc = false;
    std::uint32_t crc = 0;        // CRC-32 of the unpacked data
    std::uint64_t data_offset = 0;    // where the member's data starts in the file
    std::uint64_t packed_size = 0;    // RAR 4: the data's size
    std::uint64_t unpacked_size = 0;  // the size it unpacks to
};

// Whether the signature at `signature_offset` opens an archive: the block
// after it is a main header whose CRC holds (a self-extractor's stub may
// carry the signature's bytes elsewhere).
bool opens_rar_archive(const formats::byte_source& bytes, std::uint64_t signature_offset, generation kind);

// Gives each file header (directories too) from the signature at
// `signature_offset` to `visit` in order, reading nothing past the header
// it stops at. The end: the end header, the file's end after a whole block,
// or padding after the last block (RAR 1.5-2.x wrote no end block); encrypted
// headers end the walk damaged, said as encrypted_names.
formats::walk_result walk_members(const formats::byte_source& bytes, std::uint64_t signature_offset, generation kind,
                                  const formats::member_visitor<member>& visit);

}  // namespace rar
