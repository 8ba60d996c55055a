// Bit readers over a span of bytes for the decoders of every format:
// `lsb_bit_reader` takes each byte's low bit first (the early PKZIP methods,
// ZOO's LZD, ARC's squeezed codes), `msb_bit_reader` its high bit first (the
// LZH blocks of LHA, ARJ and ZOO, ARJ's method 4, ARC's first crunched
// forms). Past the end of the data both give nothing, so that a decoder on
// cut input ends. Pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace codec {

class msb_bit_reader {
public:
    msb_bit_reader(const std::uint8_t* data, std::size_t length) : data_(data), length_(length) {}
    // The next `count` bits (0 to 24), high bit first; nothing past the end.
    std::optional<unsigned> bits(int count) {
        if (!fill(count)) return std::nullopt;
        held_ -= count;
        return static_cast<unsigned>(buffer_ >> held_) & ((1u << count) - 1);
    }
    // The next `count` bits without taking them; bits past the end read as zeros.
    unsigned peek(int count) {
        fill(count);
        if (held_ >= count) return static_cast<unsigned>(buffer_ >> (held_ - count)) & ((1u << count) - 1);
        return static_cast<unsigned>(buffer_ << (count - held_)) & ((1u << count) - 1);
    }
    // Takes `count` bits seen by peek(); false when they run past the end.
    bool skip(int count) {
        if (!fill(count)) return false;
        held_ -= count;
        return true;
    }

private:
    bool fill(int count) {
        while (held_ < count) {
            if (at_ >= length_) return false;
            buffer_ = (buffer_ << 8) | data_[at_++];
            held_ += 8;
        }
        return true;
    }
    const std::uint8_t* data_;
    std::size_t length_;
    std::size_t at_ = 0;
    std::uint64_t buffer_ = 0;
    int held_ = 0;
};

class lsb_bit_reader {
public:
    lsb_bit_reader(const std::uint8_t* data, std::size_t length) : data_(data), length_(length) {}
    // The next `count` bits (0 to 24), low bit first; nothing past the end.
    std::optional<unsigned> bits(int count) {
        while (held_ < count) {
            if (at_ >= length_) return std::nullopt;
            buffer_ |= static_cast<std::uint64_t>(data_[at_++]) << held_;
            held_ += 8;
        }
        const unsigned value = static_cast<unsigned>(buffer_) & ((1u << count) - 1);
        buffer_ >>= count;
        held_ -= count;
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t length_;
    std::size_t at_ = 0;
    std::uint64_t buffer_ = 0;
    int held_ = 0;
};

}  // namespace codec
