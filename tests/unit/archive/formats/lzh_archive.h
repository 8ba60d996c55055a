// Test-only reading of LHA archives (header levels 0, 1 and 2), to take the
// packed streams of -lh5-, -lh6- and -lh7- members made by a real LHA for
// the block decoder's tests and for ZOO's -lh5- members.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "byte_source.h"

namespace format_test {

struct lzh_member {
    std::string method;  // "-lh5-" and so on
    std::string name;
    std::uint32_t original_size = 0;
    std::uint16_t crc = 0;  // CRC-16 of the original bytes
    byte_vector packed;
};

namespace lzh_detail {

// The bytes from `at` on, `count` of them; out_of_range past the end.
inline byte_vector span(const byte_vector& b, std::size_t at, std::size_t count) {
    if (at > b.size() || count > b.size() - at) throw std::out_of_range("past the archive's end");
    return byte_vector(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + count));
}

inline std::uint32_t le(const byte_vector& b, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | b.at(at + i);
    return value;
}

// Skips a chain of extended headers, each opening with the size of the next; returns where data starts.
inline std::size_t skip_extensions(const byte_vector& b, std::size_t size_at, std::size_t& extension_bytes, int size_bytes) {
    std::size_t next = le(b, size_at, size_bytes);
    std::size_t at = size_at + size_bytes;
    extension_bytes = 0;
    while (next != 0) {
        extension_bytes += next;
        const std::size_t following = le(b, at + next - size_bytes, size_bytes);
        at += next;
        next = following;
    }
    return at;
}

}  // namespace lzh_detail

// The members of an archive; empty when a header does not parse.
inline std::vector<lzh_member> lzh_members(const byte_vector& b) {
    using lzh_detail::le;
    using lzh_detail::span;
    std::vector<lzh_member> members;
    std::size_t at = 0;
    try {
        while (at < b.size() && b[at] != 0) {
            lzh_member member;
            const int level = b.at(at + 20);
            const byte_vector method = span(b, at + 2, 5);
            member.method.assign(method.begin(), method.end());
            std::uint32_t packed_size = le(b, at + 7, 4);
            member.original_size = le(b, at + 11, 4);
            std::size_t data_at = 0;
            if (level == 0 || level == 1) {
                const std::size_t header_size = b.at(at) + 2u;
                const std::size_t name_length = b.at(at + 21);
                const byte_vector name = span(b, at + 22, name_length);
                member.name.assign(name.begin(), name.end());
                member.crc = static_cast<std::uint16_t>(le(b, at + 22 + name_length, 2));
                data_at = at + header_size;
                if (level == 1) {
                    std::size_t extension_bytes = 0;
                    data_at = lzh_detail::skip_extensions(b, at + header_size - 2, extension_bytes, 2);
                    packed_size -= static_cast<std::uint32_t>(extension_bytes);
                }
            } else if (level == 2) {
                member.crc = static_cast<std::uint16_t>(le(b, at + 21, 2));
                data_at = at + le(b, at, 2);
            } else {
                return {};
            }
            member.packed = span(b, data_at, packed_size);
            members.push_back(member);
            at = data_at + packed_size;
        }
    } catch (const std::out_of_range&) {
        return {};
    }
    return members;
}

}  // namespace format_test
