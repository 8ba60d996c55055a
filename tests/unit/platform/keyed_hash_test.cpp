#include "keyed_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

hash_key reference_key() { return hash_key{0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull}; }

std::uint64_t little_endian(const std::uint8_t (&bytes)[8]) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

// The published SipHash-2-4 vectors: key 00..0f, the message 00 01 .. of each length.
TEST(KeyedHash, GivesThePublishedValues) {
    const struct {
        std::size_t length;
        std::uint8_t value[8];
    } vectors[] = {
        {0, {0x31, 0x0e, 0x0e, 0xdd, 0x47, 0xdb, 0x6f, 0x72}},
        {1, {0xfd, 0x67, 0xdc, 0x93, 0xc5, 0x39, 0xf8, 0x74}},
        {7, {0x37, 0xd1, 0x01, 0x8b, 0xf5, 0x00, 0x02, 0xab}},
        {8, {0x62, 0x24, 0x93, 0x9a, 0x79, 0xf5, 0xf5, 0x93}},
        {9, {0xb0, 0xe4, 0xa9, 0x0b, 0xdf, 0x82, 0x00, 0x9e}},
        {15, {0xe5, 0x45, 0xbe, 0x49, 0x61, 0xca, 0x29, 0xa1}},
        {63, {0x72, 0x45, 0x06, 0xeb, 0x4c, 0x32, 0x8a, 0x95}},
    };
    std::vector<std::uint8_t> message(64);
    for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(i);
    for (const auto& vector : vectors) {
        EXPECT_EQ(keyed_hash(reference_key(), message.data(), vector.length), little_endian(vector.value))
            << vector.length << " bytes";
    }
}

// A message given in pieces of any size hashes as the whole.
TEST(KeyedHash, PiecesHashAsTheWhole) {
    std::vector<std::uint8_t> message(100);
    for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(i * 7);
    const std::uint64_t whole = keyed_hash(reference_key(), message.data(), message.size());
    for (std::size_t piece : {1u, 3u, 8u, 13u, 64u}) {
        keyed_hasher hasher(reference_key());
        for (std::size_t at = 0; at < message.size(); at += piece) {
            hasher.add(message.data() + at, std::min(piece, message.size() - at));
        }
        EXPECT_EQ(hasher.finish(), whole) << "pieces of " << piece;
    }
    // A number goes in as its eight bytes, low byte first.
    const std::uint8_t counted[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    keyed_hasher numbers(reference_key());
    numbers.add_number(0x0706050403020100ull);
    EXPECT_EQ(numbers.finish(), keyed_hash(reference_key(), counted, sizeof counted));
}

TEST(KeyedHash, AnotherKeyGivesAnotherValue) {
    const char text[] = "ztools";
    hash_key other = reference_key();
    other.k1 ^= 1;
    EXPECT_NE(keyed_hash(reference_key(), text, sizeof text), keyed_hash(other, text, sizeof text));
}

// The form the files write a hash in: fixed width, lower case, leading zeros kept.
TEST(KeyedHash, HexTextIsFixedWidthLowerCase) {
    EXPECT_EQ(hex_text(0xa5f3ull), "000000000000a5f3");
    EXPECT_EQ(hex_text(0xfedcba9876543210ull), "fedcba9876543210");
    EXPECT_EQ(hex_text(0x1234ull, 8), "00001234");
    EXPECT_EQ(hex_text(0xabcdef12345ull, 8), "def12345");  // the low digits when it has more
}

}  // namespace
