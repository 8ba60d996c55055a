// The record of a copy in place: what a later run needs to finish the copy
// that a killed run began, and to tell that the archive is still that copy's
// (its layout as named constants, its writing and its parsing), and the
// checks that a file named like a record or a temporary is this user's own.
// Pure computation on bytes and on what the system said of the file.
//
// Invariants:
//  R1. A record is believed only when it is a regular file with one link,
//      owned by the running user, mode 0600, its name tagged for its own
//      device and inode (replacement_names.h, N1), and its keyed check,
//      over every byte before it, holds under the user's run key: a record
//      written by anyone without the key, or copied (a new inode), is not.
//  R2. The record names the directory it was written in (device, inode):
//      moved to another directory it is not believed there.
//  R3. Every name it gives is a plain name of that directory: no separator,
//      not "." or "..", and the new version's has a temporary's tagged form.
//  R4. It holds the old and the new lengths, the keyed hash of each piece
//      of the old version, and the keyed hash of the whole new version, so
//      that every piece of the archive can be told as the old version's or
//      the new one's, and the new version believed only when it is whole.
//      The pieces are the 4 KiB units cut again at the old and the new
//      lengths: the copy writes each whole or not at all (a killed write
//      leaves whole pages; the part past the old end may be written first;
//      a shorter new version ends within a page whose rest stays old).
//  R5. A record whose name is proven ours but whose bytes do not parse is
//      one its run was writing when it was killed: the copy never began.
//  R6. A temporary is believed (removed as abandoned) only when it is a
//      regular file with one link and its name is tagged for its own device
//      and inode. Its owner and mode are not asked: a temporary takes the
//      archive's owner and mode just before it replaces the archive.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "area_entry.h"
#include "keyed_hash.h"

// The layout, little-endian: the heading, then these numbers of 8 bytes,
// the two names' lengths (4 bytes each), the names, the old version's unit
// piece hashes (8 bytes each), and the check.
constexpr std::string_view record_heading = "ZTREDO1\n";
constexpr std::size_t record_numbers = 13;  // directory, archive, new version (device, inode each), lengths, hash, time
constexpr std::size_t record_names_at = record_heading.size() + 8 * record_numbers;
constexpr std::size_t record_fixed_size = record_names_at + 8;  // with the two names' lengths
constexpr std::size_t record_check_size = 8;
constexpr std::size_t longest_record_name = 1024;
constexpr std::uint64_t record_unit = 4096;  // a killed write leaves whole pages
constexpr std::uint64_t largest_copy_in_place = std::uint64_t{8} << 30;  // an old version of 8 GiB: 16 MiB of hashes
constexpr std::size_t largest_record =
    record_fixed_size + 2 * longest_record_name + 8 * (largest_copy_in_place / record_unit + 1) + record_check_size;

struct copy_record {
    file_key directory;
    std::string archive_name;
    file_key archive_key;
    std::string new_version_name;
    file_key new_version_key;
    std::uint64_t old_length = 0;
    std::uint64_t new_length = 0;
    std::uint64_t new_version_hash = 0;
    std::optional<timespec> modified;
    std::vector<std::uint64_t> old_piece_hashes;  // one per piece of the old version (R4)
};

// Where the piece that begins at `at` ends (R4).
std::uint64_t piece_end(std::uint64_t at, std::uint64_t old_length, std::uint64_t new_length);
// How many pieces the old version has.
std::uint64_t old_pieces(std::uint64_t old_length, std::uint64_t new_length);
// The keyed hash of the piece `index` of the old version, `size` bytes.
std::uint64_t piece_hash(const hash_key& run_key, std::uint64_t index, const void* data, std::size_t size);

std::string record_bytes(const copy_record& record, const hash_key& run_key);

struct record_reading {
    std::optional<copy_record> record;
    const own_text* reason = nullptr;  // why not, when there is no record (platform_texts.h)
    bool incomplete = false;       // ours, but its run was killed while writing it (R5)
};
// What the file `name` holding `bytes`, as `facts` describe it, in the
// directory `directory`, is.
record_reading parse_record(std::string_view bytes, const std::string& name, const entry_facts& facts,
                            const file_key& directory, const hash_key& run_key);

// Why a file named like a record is not this user's own (R1 but the check); nullptr when it is.
const own_text* record_file_refusal(const std::string& name, const entry_facts& facts, const hash_key& run_key);
// Why a file named like a temporary is not this user's own (R6); nullptr when it is.
const own_text* temporary_file_refusal(const std::string& name, const entry_facts& facts, const hash_key& run_key);
