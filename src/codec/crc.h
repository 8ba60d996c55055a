// The checks the formats keep of their bytes: CRC-32 (zlib's: ZIP, ARJ,
// RAR, 7z) and the reflected CRC-16 of polynomial 0xA001 starting at 0
// (ARC, LHA, ZOO). Pure.
#pragma once

#include <cstddef>
#include <cstdint>

namespace codec {

std::uint32_t crc32_of(const std::uint8_t* data, std::size_t length);
// `crc` carries a check over pieces: the value of the pieces before.
std::uint16_t crc16_of(const std::uint8_t* data, std::size_t length, std::uint16_t crc = 0);

}  // namespace codec
