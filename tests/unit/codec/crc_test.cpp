#include "crc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::uint8_t* bytes_of(const std::string& text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

// The check values of the two CRCs: "123456789" as every catalogue of CRCs gives them.
TEST(Crc, GivesTheCheckValues) {
    const std::string text = "123456789";
    EXPECT_EQ(codec::crc32_of(bytes_of(text), text.size()), 0xCBF43926u);  // CRC-32 (zlib's)
    EXPECT_EQ(codec::crc16_of(bytes_of(text), text.size()), 0xBB3D);       // CRC-16/ARC
    EXPECT_EQ(codec::crc32_of(nullptr, 0), 0u);
    EXPECT_EQ(codec::crc16_of(nullptr, 0), 0);
}

// A CRC-16 carried over pieces is the CRC of the whole, as the readers take it.
TEST(Crc, CarriesTheCrc16OverPieces) {
    const std::string text = "A description\r\nin two lines\r\n";
    const std::uint16_t whole = codec::crc16_of(bytes_of(text), text.size());
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        const std::uint16_t first = codec::crc16_of(bytes_of(text), cut);
        EXPECT_EQ(codec::crc16_of(bytes_of(text) + cut, text.size() - cut, first), whole) << cut;
    }
}

}  // namespace
