// Decoding of a ZIP member's data by its compression method: stored, Deflate
// (zlib), bzip2 (libbz2), LZMA (liblzma), and Shrink, Reduce and Implode (our
// own, in legacy/). The output never exceeds the size asked for,
// whatever the data holds, and its CRC-32 is checked. The outcome is the
// codec layer's decode_result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "decode_result.h"
#include "legacy/legacy_methods.h"

namespace zip {

struct member_coding {
    std::uint16_t method = 0;
    std::uint16_t flags = 0;  // the general-purpose bits of the member
    std::size_t size = 0;     // of the decoded data
    std::uint32_t crc32 = 0;
};

// Decodes exactly `coding.size` bytes from the member's stored data: ok
// with them, or encrypted, unsupported_method, damaged, bad_check (the
// CRC-32), with no bytes.
codec::decode_result decode_member(const member_coding& coding, const std::uint8_t* data, std::size_t length);

// Whether the method and flags are ones decode_member reads: ok, or
// encrypted, or unsupported_method.
codec::decode_status check_coding(std::uint16_t method, std::uint16_t flags);

// "8 (Deflate)", "98 (PPMd)", or the number alone for a method without a known name.
std::string method_name(std::uint16_t method);

}  // namespace zip
