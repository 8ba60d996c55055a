// The block decoder: each block opens with its symbol count and the lengths
// of its codes (the code of the character code's lengths first, then that
// code, then the position code), then holds that many symbols.
#include "lzh_block_decoder.h"

#include <array>

#include "bit_reader.h"
#include "prefix_code.h"

namespace lzh_blocks {
namespace {

constexpr int block_symbols_bits = 16;
constexpr unsigned literal_symbols = 256;
constexpr unsigned min_match = 3;
constexpr unsigned max_match = 256;
// Literals, then the match lengths 3 to 256.
constexpr unsigned character_symbols = literal_symbols + max_match - min_match + 1;
constexpr int character_count_bits = 9;
// The code that sends the character code's lengths: 0 to 2 open runs of
// unused symbols, 3 to 18 stand for the lengths 1 to 16.
constexpr unsigned length_symbols = 19;
constexpr int length_count_bits = 5;
constexpr unsigned length_zero_run_at = 3;  // after the third length: two bits, a run of zeros
constexpr int length_zero_run_bits = 2;
constexpr unsigned length_symbol_offset = 2;
// Runs of unused characters: symbol 0 is one, symbol 1 is 3 and 4 more
// bits, symbol 2 is 20 and 9 more bits.
constexpr int short_run_bits = 4;
constexpr unsigned short_run_base = 3;
constexpr unsigned long_run_base = 20;
// A length of the two small codes: 3 bits, 7 and over carried on in unary.
constexpr int small_length_bits = 3;
constexpr unsigned small_length_extended = 7;

std::optional<unsigned> read_small_length(codec::msb_bit_reader& in) {
    std::optional<unsigned> length = in.bits(small_length_bits);
    if (!length || *length < small_length_extended) return length;
    for (;;) {
        std::optional<unsigned> more = in.bits(1);
        if (!more) return std::nullopt;
        if (*more == 0) return length;
        if (++*length > prefix_code::max_length) return std::nullopt;
    }
}

// The lengths of the length code or of the position code, and the code made from them.
bool read_small_code(codec::msb_bit_reader& in, unsigned symbols, int count_bits, unsigned zero_run_at, prefix_code& code) {
    std::optional<unsigned> sent = in.bits(count_bits);
    if (!sent) return false;
    if (*sent == 0) {
        std::optional<unsigned> only = in.bits(count_bits);
        if (!only || *only >= symbols) return false;
        code.assign_single(*only);
        return true;
    }
    if (*sent > symbols) return false;
    std::array<std::uint8_t, length_symbols> lengths{};
    unsigned i = 0;
    while (i < *sent) {
        std::optional<unsigned> length = read_small_length(in);
        if (!length) return false;
        lengths[i++] = static_cast<std::uint8_t>(*length);
        if (i == zero_run_at) {
            std::optional<unsigned> zeros = in.bits(length_zero_run_bits);
            if (!zeros || i + *zeros > symbols) return false;
            i += *zeros;
        }
    }
    return code.assign(lengths.data(), symbols);
}

bool read_character_code(codec::msb_bit_reader& in, const prefix_code& length_code, prefix_code& code) {
    std::optional<unsigned> sent = in.bits(character_count_bits);
    if (!sent) return false;
    if (*sent == 0) {
        std::optional<unsigned> only = in.bits(character_count_bits);
        if (!only || *only >= character_symbols) return false;
        code.assign_single(*only);
        return true;
    }
    if (*sent > character_symbols) return false;
    std::array<std::uint8_t, character_symbols> lengths{};
    unsigned i = 0;
    while (i < *sent) {
        std::optional<unsigned> symbol = length_code.decode(in);
        if (!symbol) return false;
        if (*symbol >= length_symbol_offset + 1) {
            lengths[i++] = static_cast<std::uint8_t>(*symbol - length_symbol_offset);
            continue;
        }
        std::optional<unsigned> zeros = 1;
        if (*symbol == 1) {
            zeros = in.bits(short_run_bits);
            if (zeros) *zeros += short_run_base;
        } else if (*symbol == 2) {
            zeros = in.bits(character_count_bits);
            if (zeros) *zeros += long_run_base;
        }
        if (!zeros || i + *zeros > character_symbols) return false;
        i += *zeros;
    }
    return code.assign(lengths.data(), character_symbols);
}

struct block_codes {
    prefix_code lengths;
    prefix_code characters;
    prefix_code positions;
};

bool read_block_codes(codec::msb_bit_reader& in, const block_format& format, block_codes& codes) {
    return read_small_code(in, length_symbols, length_count_bits, length_zero_run_at, codes.lengths) &&
           read_character_code(in, codes.lengths, codes.characters) &&
           read_small_code(in, format.position_codes, format.position_count_bits, 0, codes.positions);
}

// How far back a match reaches: position code 0 is 1, code n > 0 is 2^(n-1)
// plus n - 1 more bits, plus 1.
std::optional<std::size_t> read_distance(codec::msb_bit_reader& in, const prefix_code& positions) {
    std::optional<unsigned> code = positions.decode(in);
    if (!code) return std::nullopt;
    if (*code <= 1) return *code + 1;
    std::optional<unsigned> low = in.bits(static_cast<int>(*code - 1));
    if (!low) return std::nullopt;
    return (std::size_t{1} << (*code - 1)) + *low + 1;
}

}  // namespace

std::optional<byte_vector> decode(const std::uint8_t* data, std::size_t length, std::size_t size, const block_format& format) {
    if (format.position_codes > length_symbols) return std::nullopt;
    byte_vector out;
    out.reserve(size);
    codec::msb_bit_reader in(data, length);
    block_codes codes;
    unsigned left_in_block = 0;
    while (out.size() < size) {
        if (left_in_block == 0) {
            std::optional<unsigned> symbols = in.bits(block_symbols_bits);
            if (!symbols || *symbols == 0 || !read_block_codes(in, format, codes)) return std::nullopt;
            left_in_block = *symbols;
        }
        --left_in_block;
        std::optional<unsigned> symbol = codes.characters.decode(in);
        if (!symbol) return std::nullopt;
        if (*symbol < literal_symbols) {
            out.push_back(static_cast<std::uint8_t>(*symbol));
            continue;
        }
        const std::size_t match = *symbol - literal_symbols + min_match;
        std::optional<std::size_t> distance = read_distance(in, codes.positions);
        if (!distance || *distance > out.size() || *distance > format.window_size) return std::nullopt;
        for (std::size_t i = 0; i < match && out.size() < size; ++i) {
            const std::uint8_t byte = out[out.size() - *distance];
            out.push_back(byte);
        }
    }
    return out;
}

}  // namespace lzh_blocks
