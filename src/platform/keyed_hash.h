// SipHash-2-4, a keyed hash that nobody without the key can compute or
// forge: the check of the files a run leaves on the disk for a later run
// (the record of a copy in place, the names of its temporaries, the note of
// its working file). Written here because none of the libraries the project
// uses gives a keyed hash. Pure computation: no I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct hash_key {
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;
};
constexpr std::size_t hash_key_size = 16;  // bytes, as stored: k0 then k1, little-endian

// Hashes a message given in pieces; finish() may be called once.
class keyed_hasher {
public:
    explicit keyed_hasher(const hash_key& key);
    void add(const void* data, std::size_t size);
    void add_number(std::uint64_t value);  // its 8 bytes, little-endian
    std::uint64_t finish();

private:
    void compress(std::uint64_t word);
    void take(std::uint8_t byte);  // one byte into the pending word

    std::uint64_t v0_, v1_, v2_, v3_;
    std::uint64_t pending_ = 0;   // the bytes not yet compressed, low byte first
    std::size_t pending_size_ = 0;
    std::uint64_t length_ = 0;    // bytes added
};

std::uint64_t keyed_hash(const hash_key& key, const void* data, std::size_t size);

// A hash (or any number) as the files write it: `digits` lower-case
// hexadecimal digits, the low ones last, with leading zeros.
std::string hex_text(std::uint64_t value, std::size_t digits = 16);
