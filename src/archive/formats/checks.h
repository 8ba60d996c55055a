// The checks the archive formats keep of their members: CRC-32 (zlib's, as
// ARJ and RAR use it) and the CRC-16 of ARC, LHA and ZOO (polynomial 0xA001,
// reflected, starting at 0).
#pragma once

#include <cstddef>
#include <cstdint>

std::uint32_t crc32_of_bytes(const std::uint8_t* data, std::size_t length);
std::uint16_t crc16_of_bytes(const std::uint8_t* data, std::size_t length, std::uint16_t crc = 0);
