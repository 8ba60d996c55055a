// CRC-32 through zlib, in pieces that its 32-bit lengths take; CRC-16 by a
// table made once.
#include "crc.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>

namespace codec {
namespace {

// CRC-32 is handed to zlib piece by piece, while CRC-16 folds this constant into a 256-entry
// table, then takes one lookup per byte.
constexpr std::uint16_t crc16_polynomial = 0xA001;

std::array<std::uint16_t, 256> make_crc16_table() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned value = byte;
        // Low bit first: byte 0x80 shifts down to 1 in seven steps, and the eighth gives 0xA001.
        for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ crc16_polynomial : value >> 1;
        table[byte] = static_cast<std::uint16_t>(value);
    }
    return table;
}

}  // namespace

std::uint32_t crc32_of(const std::uint8_t* data, std::size_t length) {
    // This starting value is also the result for empty data.
    uLong crc = crc32(0L, Z_NULL, 0);
    while (length > 0) {
        // A bare cast would drop high bits; with a 32-bit uInt, 4294967296 bytes go as 4294967295,
        // then 1.
        const uInt part = static_cast<uInt>(std::min<std::size_t>(length, UINT_MAX));
        crc = crc32(crc, data, part);
        data += part;
        length -= part;
    }
    return static_cast<std::uint32_t>(crc);
}

std::uint16_t crc16_of(const std::uint8_t* data, std::size_t length, std::uint16_t crc) {
    static const std::array<std::uint16_t, 256> table = make_crc16_table();
    for (std::size_t i = 0; i < length; ++i) crc = static_cast<std::uint16_t>((crc >> 8) ^ table[(crc ^ data[i]) & 0xFF]);
    return crc;
}

}  // namespace codec
