// Implode encoder: greedy LZ77 over a 4 or 8 KiB window, then the trees for
// lengths and distances (and literals, with the literal tree) and the tokens.
#include <algorithm>
#include <optional>

#include "bit_writer.h"
#include "legacy_encoders.h"

namespace {

constexpr unsigned length_symbols = 64;
constexpr unsigned long_length = 63;  // this length code takes an extra byte

int low_distance_bits(const implode_options& options) { return options.big_window ? 7 : 6; }

struct implode_trees {
    std::vector<int> literal, length, distance;
};

implode_trees trees_for(const std::vector<lz_token>& tokens, const implode_options& options) {
    const lz_limits limits = implode_limits(options);
    std::vector<std::size_t> literals(256), lengths(length_symbols), distances(length_symbols);
    for (const lz_token& token : tokens) {
        if (token.is_literal()) {
            ++literals[token.literal];
        } else {
            ++lengths[std::min(token.length - limits.min_length, long_length)];
            ++distances[(token.distance - 1) >> low_distance_bits(options)];
        }
    }
    implode_trees trees;
    if (options.literal_tree) trees.literal = shannon_fano_lengths(literals);
    trees.length = shannon_fano_lengths(lengths);
    trees.distance = shannon_fano_lengths(distances);
    return trees;
}

class coded_writer {
public:
    coded_writer(bit_writer& out, const std::vector<int>& lengths)
        : out_(out), lengths_(lengths), codes_(shannon_fano_codes(lengths)) {
        for (std::uint8_t b : packed_tree(lengths)) out_.put(b, 8);
    }
    void put(unsigned symbol) { out_.put_reversed(codes_[symbol], lengths_[symbol]); }

private:
    bit_writer& out_;
    std::vector<int> lengths_;
    std::vector<unsigned> codes_;
};

}  // namespace

std::uint16_t implode_flags(const implode_options& options) {
    return static_cast<std::uint16_t>((options.big_window ? 0x02 : 0) | (options.literal_tree ? 0x04 : 0));
}

lz_limits implode_limits(const implode_options& options) {
    const unsigned shortest = options.literal_tree ? 3 : 2;
    return {options.big_window ? 8192u : 4096u, shortest, shortest + long_length + 255};
}

byte_string implode_tokens(const std::vector<lz_token>& tokens, const implode_options& options) {
    const lz_limits limits = implode_limits(options);
    const int low_bits = low_distance_bits(options);
    const implode_trees trees = trees_for(tokens, options);
    bit_writer out;
    std::optional<coded_writer> literal;
    if (options.literal_tree) literal.emplace(out, trees.literal);
    coded_writer length(out, trees.length);
    coded_writer distance(out, trees.distance);
    for (const lz_token& token : tokens) {
        out.put(token.is_literal() ? 1 : 0, 1);
        if (token.is_literal()) {
            if (options.literal_tree) literal->put(token.literal);
            else out.put(token.literal, 8);
            continue;
        }
        const std::size_t back = token.distance - 1;
        out.put(static_cast<unsigned>(back) & ((1u << low_bits) - 1), low_bits);
        distance.put(static_cast<unsigned>(back >> low_bits));
        const unsigned beyond = token.length - limits.min_length;
        length.put(std::min(beyond, long_length));
        if (beyond >= long_length) out.put(beyond - long_length, 8);
    }
    return out.bytes;
}

byte_string implode(const byte_string& input, const implode_options& options) {
    return implode_tokens(lz_parse(input, implode_limits(options)), options);
}
