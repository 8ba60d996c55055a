// SipHash-2-4: two compression rounds per 8-byte word, four to finish.
#include "keyed_hash.h"

namespace {

// Computes a 64-bit keyed hash over four state words that every step mixes in place. The
// constructor folds the key into them, add() feeds whole little-endian words to compress(), and
// bytes that fill no word wait in pending_ through take(). finish() closes with the leftover bytes
// and the length, so it alters the state and comes last, once. The result depends on the bytes and
// their order, not on how they were split between calls.
constexpr std::uint64_t rotate(std::uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
    v0 += v1;
    v1 = rotate(v1, 13);
    v1 ^= v0;
    v0 = rotate(v0, 32);
    v2 += v3;
    v3 = rotate(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotate(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotate(v1, 17);
    v1 ^= v2;
    v2 = rotate(v2, 32);
}

}  // namespace

keyed_hasher::keyed_hasher(const hash_key& key)
    : v0_(key.k0 ^ 0x736f6d6570736575ull),
      v1_(key.k1 ^ 0x646f72616e646f6dull),
      v2_(key.k0 ^ 0x6c7967656e657261ull),
      v3_(key.k1 ^ 0x7465646279746573ull) {}

void keyed_hasher::compress(std::uint64_t word) {
    v3_ ^= word;
    sip_round(v0_, v1_, v2_, v3_);
    sip_round(v0_, v1_, v2_, v3_);
    v0_ ^= word;
}

// Pieces of 3 and 13 bytes: five bytes complete the pending word, the other eight go straight to
// compress().
void keyed_hasher::add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    length_ += size;
    std::size_t at = 0;
    // The bytes that complete a word begun by an earlier piece.
    for (; at < size && pending_size_ != 0; ++at) take(bytes[at]);
    // Whole words straight from the data.
    for (; size - at >= 8; at += 8) {
        std::uint64_t word = 0;
        // Building from the highest byte down gives the same word on any host byte order and needs
        // no aligned data.
        for (int i = 7; i >= 0; --i) word = (word << 8) | bytes[at + i];
        compress(word);
    }
    for (; at < size; ++at) take(bytes[at]);
}

void keyed_hasher::take(std::uint8_t byte) {
    // pending_size_ stays within 0 to 7 here, so the shift is at most 56.
    pending_ |= static_cast<std::uint64_t>(byte) << (8 * pending_size_);
    if (++pending_size_ == 8) {
        compress(pending_);
        pending_ = 0;
        pending_size_ = 0;
    }
}

void keyed_hasher::add_number(std::uint64_t value) {
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    add(bytes, sizeof bytes);
}

std::uint64_t keyed_hasher::finish() {
    // At most seven bytes are pending, so the top byte is free for the length modulo 256: 259
    // bytes leave 3 there.
    compress(pending_ | (length_ << 56));
    v2_ ^= 0xff;
    for (int i = 0; i < 4; ++i) sip_round(v0_, v1_, v2_, v3_);
    return v0_ ^ v1_ ^ v2_ ^ v3_;
}

std::uint64_t keyed_hash(const hash_key& key, const void* data, std::size_t size) {
    keyed_hasher hasher(key);
    hasher.add(data, size);
    return hasher.finish();
}

std::string hex_text(std::uint64_t value, std::size_t digits) {
    static constexpr char hex_digits[] = "0123456789abcdef";
    std::string text(digits, '0');
    // Digits beyond the width are dropped from the high end: 0x1a2b with 3 digits gives "a2b".
    for (std::size_t at = digits; at-- > 0; value >>= 4) text[at] = hex_digits[value & 0xF];
    return text;
}
