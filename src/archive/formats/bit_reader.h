// Bit readers over a span of bytes, for the decoders of the archive formats:
// `msb_bit_reader` takes each byte's high bit first (LZH, ARJ, ARC's
// Huffman and LZW codes), `lsb_bit_reader` the low bit first. Past the end
// of the data both give nothing, so that a decoder on truncated input ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

class msb_bit_reader {
public:
    msb_bit_reader(const std::uint8_t* data, std::size_t length) : data_(data), length_(length) {}
    // The next `count` bits (1 to 24), high bit first; nothing past the end.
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
    bool at_end() const { return held_ == 0 && at_ >= length_; }
    // Bytes taken from the data so far, whole or in part.
    std::size_t consumed() const { return at_; }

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
    // The next `count` bits (1 to 24), low bit first; nothing past the end.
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
    std::size_t consumed() const { return at_; }

private:
    const std::uint8_t* data_;
    std::size_t length_;
    std::size_t at_ = 0;
    std::uint64_t buffer_ = 0;
    int held_ = 0;
};
