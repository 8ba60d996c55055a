#include "bit_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

const std::vector<std::uint8_t> two_bytes = {0xB4, 0x0F};  // 1011 0100, 0000 1111

// The low-bit-first reader takes 0xB4's bits 0, 0, 1, 0, 1, 1, 0, 1 in turn.
TEST(LsbBitReader, TakesEachBytesLowBitFirst) {
    codec::lsb_bit_reader in(two_bytes.data(), two_bytes.size());
    EXPECT_EQ(in.bits(2), 0u);
    EXPECT_EQ(in.bits(3), 0b101u);
    EXPECT_EQ(in.bits(0), 0u);
    EXPECT_EQ(in.bits(7), 0b1111101u);  // 0xB4's top three bits, then 0x0F's low four
    EXPECT_EQ(in.bits(4), 0u);
    EXPECT_FALSE(in.bits(1));
}

// The high-bit-first reader takes 0xB4's bits 1, 0, 1, 1, 0, 1, 0, 0 in turn.
TEST(MsbBitReader, TakesEachBytesHighBitFirst) {
    codec::msb_bit_reader in(two_bytes.data(), two_bytes.size());
    EXPECT_EQ(in.peek(3), 0b101u);
    EXPECT_EQ(in.bits(3), 0b101u);
    EXPECT_EQ(in.bits(9), 0b101000000u);
    EXPECT_EQ(in.bits(4), 0b1111u);
    EXPECT_FALSE(in.bits(1));
}

// Past the end: nothing to take, and a peek that reads as zeros, which skip refuses.
TEST(MsbBitReader, EndsWithTheData) {
    codec::msb_bit_reader in(two_bytes.data(), two_bytes.size());
    EXPECT_TRUE(in.skip(12));
    EXPECT_EQ(in.peek(8), 0b11110000u);
    EXPECT_FALSE(in.skip(5));
    codec::msb_bit_reader empty(nullptr, 0);
    EXPECT_FALSE(empty.bits(1));
    EXPECT_EQ(empty.peek(4), 0u);
}

// Widths up to 24 bits, over as many bytes as they need.
TEST(BitReaders, ReadWideCodes) {
    const std::vector<std::uint8_t> bytes = {0x12, 0x34, 0x56, 0x78};
    codec::lsb_bit_reader low(bytes.data(), bytes.size());
    EXPECT_EQ(low.bits(24), 0x563412u);
    codec::msb_bit_reader high(bytes.data(), bytes.size());
    EXPECT_EQ(high.bits(24), 0x123456u);
}

}  // namespace
