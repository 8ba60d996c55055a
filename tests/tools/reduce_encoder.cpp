// Reduce encoder: greedy LZ77 written as DLE (144) sequences, then each byte
// of that stream coded through the follower set of the byte before it.
#include <algorithm>
#include <array>

#include "bit_writer.h"
#include "legacy_encoders.h"

namespace {

constexpr std::uint8_t dle = 144;

unsigned length_mask(int factor) { return 0x7Fu >> (factor - 1); }

// A length of 3 within 256 bytes would make the byte after DLE zero, which
// stands for DLE itself.
bool inexpressible(unsigned length, std::size_t distance) { return length == 3 && distance <= 256; }

byte_string dle_stream(const std::vector<lz_token>& tokens, int factor) {
    const unsigned mask = length_mask(factor);
    byte_string out;
    for (const lz_token& token : tokens) {
        if (token.is_literal()) {
            out.push_back(token.literal);
            if (token.literal == dle) out.push_back(0);
            continue;
        }
        const std::size_t back = token.distance - 1;
        const unsigned beyond = token.length - 3;
        out.push_back(dle);
        out.push_back(static_cast<std::uint8_t>((back >> 8) << (8 - factor) | std::min(beyond, mask)));
        if (beyond >= mask) out.push_back(static_cast<std::uint8_t>(beyond - mask));
        out.push_back(static_cast<std::uint8_t>(back & 0xFF));
    }
    return out;
}

using follower_sets = std::array<byte_string, 256>;

// For each byte, its most frequent followers in `stream` (ties by value).
follower_sets followers_of(const byte_string& stream, unsigned limit) {
    std::vector<std::array<std::size_t, 256>> counts(256);
    for (auto& row : counts) row.fill(0);
    std::uint8_t last = 0;
    for (std::uint8_t c : stream) {
        ++counts[last][c];
        last = c;
    }
    follower_sets sets;
    for (unsigned j = 0; j < 256; ++j) {
        for (unsigned c = 0; c < 256; ++c) {
            if (counts[j][c] != 0) sets[j].push_back(static_cast<std::uint8_t>(c));
        }
        std::stable_sort(sets[j].begin(), sets[j].end(), [&](std::uint8_t a, std::uint8_t b) { return counts[j][a] > counts[j][b]; });
        if (sets[j].size() > limit) sets[j].resize(limit);
    }
    return sets;
}

int index_bits(std::size_t count) {
    int bits = 1;
    while ((std::size_t{1} << bits) < count) ++bits;
    return bits;
}

}  // namespace

lz_limits reduce_limits(int factor) {
    return {std::size_t{256} << factor, 3, length_mask(factor) + 255 + 3, inexpressible};
}

byte_string reduce_tokens(const std::vector<lz_token>& tokens, const reduce_options& options) {
    const byte_string stream = dle_stream(tokens, options.factor);
    const follower_sets sets = followers_of(stream, options.follower_limit);
    bit_writer out;
    for (int j = 255; j >= 0; --j) {
        out.put(static_cast<unsigned>(sets[j].size()), 6);
        for (std::uint8_t c : sets[j]) out.put(c, 8);
    }
    std::uint8_t last = 0;
    for (std::uint8_t c : stream) {
        const byte_string& set = sets[last];
        const auto found = std::find(set.begin(), set.end(), c);
        if (set.empty()) {
            out.put(c, 8);
        } else if (found != set.end()) {
            out.put(0, 1);
            out.put(static_cast<unsigned>(found - set.begin()), index_bits(set.size()));
        } else {
            out.put(1, 1);
            out.put(c, 8);
        }
        last = c;
    }
    return out.bytes;
}

byte_string reduce(const byte_string& input, const reduce_options& options) {
    return reduce_tokens(lz_parse(input, reduce_limits(options.factor)), options);
}
