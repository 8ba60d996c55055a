// Our own walk over the block headers of a RAR archive, RAR 1.5-4.x and
// RAR 5, from RARLAB's published descriptions of the formats: the file
// headers in order, with what libarchive does not tell of them (the version
// needed to unpack, the stored CRC, the MS-DOS time, the solid and
// encrypted flags). Uses byte_source and the CRC helpers only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "byte_source.h"

enum class rar_generation { rar4, rar5 };

struct rar_file_header {
    std::string name;             // as stored; RAR 4: the name before a Unicode part
    bool directory = false;
    bool encrypted = false;
    bool solid = false;           // continues the solid stream of the members before it
    bool stored = false;          // kept without compression
    unsigned unpack_version = 0;  // RAR 4: the version needed to unpack (15, 20, 26, 29); RAR 5: the algorithm (0, 1)
    bool has_crc = false;
    std::uint32_t crc = 0;        // CRC-32 of the unpacked data
    bool has_dos_time = false;    // RAR 4 keeps the MS-DOS time itself
    std::uint16_t dos_date = 0;
    std::uint16_t dos_time = 0;
    std::uint64_t data_offset = 0;    // where the member's data starts in the file
    std::uint64_t packed_size = 0;    // RAR 4: the data's size
    std::uint64_t unpacked_size = 0;  // the size it unpacks to
};

enum class rar_walk_end {
    complete,           // the end header, or the end of the file after a whole block
    description,        // stopped at the first description member, the last of `files`
    encrypted_headers,  // the headers past this point are encrypted
    damaged,            // the blocks break off: `reason` says how
};

struct rar_walk {
    std::vector<rar_file_header> files;  // the file headers in archive order, directories too
    rar_walk_end end = rar_walk_end::complete;
    std::string reason;
};

// Whether the signature at `signature_offset` opens an archive: the block
// after it is a main header whose CRC holds (a self-extractor's stub may
// carry the signature's bytes elsewhere).
bool opens_rar_archive(const byte_source& bytes, std::uint64_t signature_offset, rar_generation generation);

// Walks the blocks from the signature at `signature_offset`. With
// `stop_at_description`, stops at the first file header (not a directory)
// whose name is FILE_ID.DIZ and reads nothing past that header.
rar_walk walk_rar_headers(const byte_source& bytes, std::uint64_t signature_offset, rar_generation generation,
                          bool stop_at_description);
