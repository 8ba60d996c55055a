// What the early PKZIP methods share: bits read from the low end of each
// byte first, as every one of them stores them, and the copy of a match from
// the output already made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "legacy/legacy_methods.h"

namespace legacy {

// Reads bits from the low end of each byte first, as every PKZIP method stores them.
class bit_reader {
public:
    bit_reader(const std::uint8_t* data, std::size_t length) : data_(data), length_(length) {}
    // Nothing past the end of the data.
    std::optional<unsigned> bits(int count) {
        while (held_ < count) {
            if (at_ >= length_) return std::nullopt;
            buffer_ |= static_cast<std::uint32_t>(data_[at_++]) << held_;
            held_ += 8;
        }
        unsigned value = buffer_ & ((1u << count) - 1);
        buffer_ >>= count;
        held_ -= count;
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t length_;
    std::size_t at_ = 0;
    std::uint32_t buffer_ = 0;
    int held_ = 0;
};

// Copies `count` bytes from `distance` back in `out`; bytes before the start read as zeros.
inline void copy_back(byte_vector& out, std::size_t distance, std::size_t count, std::size_t size) {
    for (std::size_t i = 0; i < count && out.size() < size; ++i) {
        out.push_back(distance > out.size() ? 0 : out[out.size() - distance]);
    }
}

}  // namespace legacy
