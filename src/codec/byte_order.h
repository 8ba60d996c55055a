// Little-endian fields, as every archive format stores its numbers: read
// from bytes at any alignment and written into them, byte by byte, so that
// the host's own order and alignment never matter. Pure.
#pragma once

#include <cstddef>
#include <cstdint>

namespace codec {

inline std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

inline std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint64_t le64(const std::uint8_t* p) { return le32(p) | (static_cast<std::uint64_t>(le32(p + 4)) << 32); }

// A field of `width` bytes (1 to 8).
inline std::uint64_t le(const std::uint8_t* p, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;) value = value << 8 | p[i];
    return value;
}

// A two's-complement 16-bit field.
inline int le16_signed(const std::uint8_t* p) {
    const int value = le16(p);
    return value >= 0x8000 ? value - 0x10000 : value;
}

inline void put_le16(std::uint8_t* p, std::uint16_t value) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void put_le32(std::uint8_t* p, std::uint32_t value) {
    put_le16(p, static_cast<std::uint16_t>(value));
    put_le16(p + 2, static_cast<std::uint16_t>(value >> 16));
}

inline void put_le64(std::uint8_t* p, std::uint64_t value) {
    put_le32(p, static_cast<std::uint32_t>(value));
    put_le32(p + 4, static_cast<std::uint32_t>(value >> 32));
}

}  // namespace codec
