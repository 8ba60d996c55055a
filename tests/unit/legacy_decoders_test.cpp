#include "legacy_decoders.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Writes bits from the low end of each byte first, as PKZIP stores them.
class bit_writer {
public:
    void put(unsigned value, int count) {
        for (int i = 0; i < count; ++i) {
            if (held_ == 0) bytes.push_back(0);
            bytes.back() |= static_cast<std::uint8_t>(((value >> i) & 1u) << held_);
            held_ = (held_ + 1) % 8;
        }
    }
    byte_vector bytes;

private:
    int held_ = 0;
};

std::string text_of(const std::optional<byte_vector>& data) {
    return data ? std::string(data->begin(), data->end()) : "<none>";
}

TEST(Unreduce, ExpandsLiteralsEscapesAndCopies) {
    bit_writer w;
    for (int j = 0; j < 256; ++j) w.put(0, 6);  // no follower sets
    for (unsigned c : {65u, 66u, 144u, 0u, 67u, 144u, 2u, 2u}) w.put(c, 8);
    // Factor 1: V=2 gives a length of 2+3, Y=2 a distance of 3.
    EXPECT_EQ(text_of(unreduce(w.bytes.data(), w.bytes.size(), 9, 1)), "AB\x90" "CB\x90" "CB\x90");
}

TEST(Unreduce, ReadsFollowerSets) {
    bit_writer w;
    for (int j = 255; j >= 0; --j) {
        if (j == 'A') {
            w.put(2, 6);
            w.put('X', 8);
            w.put('Y', 8);
        } else {
            w.put(0, 6);
        }
    }
    w.put('A', 8);  // after byte 0 (no followers): a literal
    w.put(0, 1);    // after 'A': from its followers,
    w.put(1, 1);    // index 1 → 'Y'
    w.put('Z', 8);  // after 'Y' (no followers): a literal
    EXPECT_EQ(text_of(unreduce(w.bytes.data(), w.bytes.size(), 3, 2)), "AYZ");
}

TEST(LegacyDecoders, RefuseTruncatedAndRandomData) {
    std::mt19937 random(12345);
    for (int round = 0; round < 300; ++round) {
        byte_vector junk(random() % 600);
        for (auto& b : junk) b = static_cast<std::uint8_t>(random());
        for (int method = 1; method <= 6; ++method) {
            std::optional<byte_vector> out = decode_legacy_method(method, junk.data(), junk.size(), 5000, round & 6);
            if (out) {
                EXPECT_EQ(out->size(), 5000u);
            }
        }
    }
    EXPECT_FALSE(unshrink(nullptr, 0, 10).has_value());
    EXPECT_FALSE(decode_legacy_method(9, nullptr, 0, 10, 0).has_value());
}

TEST(Crc32, MatchesTheStandardCheckValue) {
    const std::string text = "123456789";
    EXPECT_EQ(crc32_of(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 0xCBF43926u);
}

}  // namespace
