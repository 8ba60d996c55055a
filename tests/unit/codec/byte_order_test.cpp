#include "byte_order.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

// Fields read at every alignment, low byte first, and written back the same.
TEST(ByteOrder, ReadsAndWritesLittleEndianFieldsAtAnyOffset) {
    std::array<std::uint8_t, 17> bytes{};
    for (std::size_t at = 0; at + 8 < bytes.size(); ++at) {
        bytes.fill(0xEE);
        codec::put_le64(bytes.data() + at, 0x0807060504030201ull);
        EXPECT_EQ(bytes[at], 0x01) << at;
        EXPECT_EQ(bytes[at + 7], 0x08) << at;
        EXPECT_EQ(bytes[at + 8], 0xEE) << at;
        EXPECT_EQ(codec::le64(bytes.data() + at), 0x0807060504030201ull) << at;
        EXPECT_EQ(codec::le32(bytes.data() + at), 0x04030201u) << at;
        EXPECT_EQ(codec::le16(bytes.data() + at), 0x0201) << at;
        EXPECT_EQ(codec::le(bytes.data() + at, 3), 0x030201u) << at;
    }
    codec::put_le32(bytes.data(), 0xFDC4A7DC);
    EXPECT_EQ(codec::le32(bytes.data()), 0xFDC4A7DCu);
    codec::put_le16(bytes.data() + 1, 0xEA60);
    EXPECT_EQ(bytes[1], 0x60);
    EXPECT_EQ(bytes[2], 0xEA);
}

// The high bit set reads as a large unsigned number, and as a negative signed one.
TEST(ByteOrder, TakesTheHighBitAsTheFieldsOwn) {
    const std::uint8_t all_set[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(codec::le16(all_set), 0xFFFF);
    EXPECT_EQ(codec::le32(all_set), 0xFFFFFFFFu);
    EXPECT_EQ(codec::le64(all_set), ~std::uint64_t{0});
    EXPECT_EQ(codec::le16_signed(all_set), -1);
    const std::uint8_t smallest[2] = {0x00, 0x80};
    EXPECT_EQ(codec::le16_signed(smallest), -32768);
    const std::uint8_t largest[2] = {0xFF, 0x7F};
    EXPECT_EQ(codec::le16_signed(largest), 32767);
}

}  // namespace
