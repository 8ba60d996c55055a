// The names of the replacements' own files (the temporaries and the records
// of a copy in place) and the keyed tag that binds such a name to the file
// it was given to. Pure computation: no I/O.
//
// Invariants:
//  N1. A name made with a run key is prefix + nonce + tag, the tag the keyed
//      hash of (prefix, nonce, device, inode): nobody without the key can
//      give a file a name whose tag matches it, and a name moved to another
//      file (a reused inode aside) no longer matches.
//  N2. A name made without a key (no state directory) has the old form,
//      prefix + 6 to 8 letters or digits, which no run ever takes for its own.
//  N3. is_replacement_file tells the form alone, tagged or old, never a proof.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "file_lock.h"
#include "keyed_hash.h"

constexpr std::string_view temporary_prefix = ".ztools-";
constexpr std::string_view record_prefix = ".ztools-redo-";
constexpr std::size_t nonce_digits = 8;  // hexadecimal
constexpr std::size_t tag_digits = 16;   // hexadecimal: the 64 bits of the keyed hash
constexpr std::size_t shortest_old_suffix = 6;  // mkstemp's
constexpr std::size_t longest_old_suffix = 8;   // the earlier Windows temporaries'

// prefix + nonce + the tag of (nonce, key) under `run_key`.
std::string tagged_name(std::string_view prefix, std::uint32_t nonce, const file_key& key, const hash_key& run_key);
// Whether `name` is prefix + nonce + the tag of the file `key` under `run_key`.
bool name_is_tagged_for(std::string_view name, std::string_view prefix, const file_key& key,
                        const hash_key& run_key);
// prefix + `random` spelt as the old form's letters and digits.
std::string untagged_name(std::string_view prefix, std::uint64_t random);

// Whether `name` has the form of a temporary or a record, tagged or old
// (the listers and ZTAG's loop skip such names).
bool is_replacement_file(std::string_view name);
// Whether `name` has the form of a record (else of a temporary).
bool is_record_name(std::string_view name);

// `name` in `directory`; the last name of `path`; the directory part of `path` ("." for none).
std::string in_directory(const std::string& directory, const std::string& name);
std::string name_part_of(const std::string& path);
std::string directory_part_of(const std::string& path);
