// Writes bits from the low end of each byte first, as every PKZIP method
// stores them; the test encoders and the hand-made streams use it.
#pragma once

#include <cstdint>
#include <vector>

class bit_writer {
public:
    // The low `count` bits of `value`, lowest first.
    void put(unsigned value, int count) {
        for (int i = 0; i < count; ++i) {
            if (held_ == 0) bytes.push_back(0);
            bytes.back() = static_cast<std::uint8_t>(bytes.back() | (((value >> i) & 1u) << held_));
            held_ = (held_ + 1) % 8;
        }
    }
    // The low `count` bits of `value`, highest first (prefix codes).
    void put_reversed(unsigned value, int count) {
        for (int i = count - 1; i >= 0; --i) put((value >> i) & 1u, 1);
    }
    std::vector<std::uint8_t> bytes;

private:
    int held_ = 0;
};
