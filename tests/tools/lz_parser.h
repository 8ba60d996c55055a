// Greedy LZ77 parsing for the test encoders of Implode and Reduce: literals
// and (length, distance) matches, where the bytes before the start of the
// data read as zeros, as both decoders treat them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct lz_token {
    unsigned length = 0;  // 0 for a literal
    std::size_t distance = 0;
    std::uint8_t literal = 0;

    bool is_literal() const { return length == 0; }
    static lz_token byte(std::uint8_t value) { return {0, 0, value}; }
    static lz_token match(unsigned length, std::size_t distance) { return {length, distance, 0}; }
};

struct lz_limits {
    std::size_t window;   // the farthest distance
    unsigned min_length;  // at least 2
    unsigned max_length;
    // A match the method cannot express (Reduce: length 3 within 256 bytes).
    bool (*refused)(unsigned length, std::size_t distance) = nullptr;
};

// The longest match at each place (the nearest of equal ones), else a literal.
std::vector<lz_token> lz_parse(const std::vector<std::uint8_t>& input, const lz_limits& limits);

// The bytes the tokens stand for: the plain model the decoders must agree with.
std::vector<std::uint8_t> lz_expand(const std::vector<lz_token>& tokens);
