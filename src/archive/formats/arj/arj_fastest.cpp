// Method 4: each item opens with a length code; 0 is a literal of 8 bits,
// n > 0 a match of n + 2 bytes whose distance code follows. Both codes are
// a run of up to so many 1 bits, each doubling the width of the number
// after it and adding the values the narrower widths cover.
#include "arj_fastest.h"

#include "bit_reader.h"

namespace arj {
namespace {

constexpr int length_first_width = 0;
constexpr int length_last_width = 7;
constexpr int distance_first_width = 9;
constexpr int distance_last_width = 13;
constexpr int literal_bits = 8;
constexpr std::size_t match_offset = 2;  // a length code of 1 is a match of 3
constexpr std::size_t window_size = 26624;

std::optional<unsigned> read_width_code(codec::msb_bit_reader& in, int first_width, int last_width) {
    unsigned base = 0;
    int width = first_width;
    while (width < last_width) {
        std::optional<unsigned> wider = in.bits(1);
        if (!wider) return std::nullopt;
        if (*wider == 0) break;
        base += 1u << width;
        ++width;
    }
    if (width == 0) return base;
    std::optional<unsigned> value = in.bits(width);
    if (!value) return std::nullopt;
    return base + *value;
}

}  // namespace

std::optional<byte_vector> decode_fastest(const std::uint8_t* data, std::size_t length, std::size_t size) {
    byte_vector out;
    out.reserve(size);
    codec::msb_bit_reader in(data, length);
    while (out.size() < size) {
        std::optional<unsigned> length_code = read_width_code(in, length_first_width, length_last_width);
        if (!length_code) return std::nullopt;
        if (*length_code == 0) {
            std::optional<unsigned> literal = in.bits(literal_bits);
            if (!literal) return std::nullopt;
            out.push_back(static_cast<std::uint8_t>(*literal));
            continue;
        }
        std::optional<unsigned> distance_code = read_width_code(in, distance_first_width, distance_last_width);
        if (!distance_code) return std::nullopt;
        const std::size_t distance = *distance_code + std::size_t{1};
        if (distance > out.size() || distance > window_size) return std::nullopt;
        const std::size_t match = *length_code + match_offset;
        for (std::size_t i = 0; i < match && out.size() < size; ++i) {
            const std::uint8_t byte = out[out.size() - distance];
            out.push_back(byte);
        }
    }
    return out;
}

}  // namespace arj
