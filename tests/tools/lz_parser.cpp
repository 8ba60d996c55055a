// Greedy LZ77 parsing over hash chains of two-byte keys.
#include "lz_parser.h"

#include <algorithm>

namespace {

constexpr int max_chain = 1024;  // candidates tried at each place

class match_finder {
public:
    // `text` holds `limits.window` zeros, then the data.
    match_finder(const std::vector<std::uint8_t>& text, const lz_limits& limits)
        : text_(text), limits_(limits), head_(1u << 16, -1), previous_(text.size(), -1) {}

    void insert(std::size_t at) {
        if (at + 1 >= text_.size()) return;
        const unsigned k = key(at);
        previous_[at] = head_[k];
        head_[k] = static_cast<long>(at);
    }

    // The longest allowed match at `at`, nearest first among equals; length 0 when none.
    lz_token best(std::size_t at) const {
        lz_token found;
        if (at + 1 >= text_.size()) return found;
        const std::size_t most = std::min<std::size_t>(limits_.max_length, text_.size() - at);
        int tried = 0;
        for (long candidate = head_[key(at)]; candidate >= 0 && tried < max_chain;
             candidate = previous_[static_cast<std::size_t>(candidate)], ++tried) {
            const std::size_t distance = at - static_cast<std::size_t>(candidate);
            if (distance > limits_.window) break;
            unsigned length = 0;
            while (length < most && text_[static_cast<std::size_t>(candidate) + length] == text_[at + length]) ++length;
            if (length < limits_.min_length || length <= found.length) continue;
            if (limits_.refused && limits_.refused(length, distance)) continue;
            found = lz_token::match(length, distance);
            if (length == most) break;
        }
        return found;
    }

private:
    unsigned key(std::size_t at) const { return static_cast<unsigned>(text_[at]) << 8 | text_[at + 1]; }

    const std::vector<std::uint8_t>& text_;
    const lz_limits& limits_;
    std::vector<long> head_;
    std::vector<long> previous_;
};

}  // namespace

std::vector<lz_token> lz_parse(const std::vector<std::uint8_t>& input, const lz_limits& limits) {
    std::vector<std::uint8_t> text(limits.window, 0);
    text.insert(text.end(), input.begin(), input.end());
    match_finder finder(text, limits);
    for (std::size_t at = 0; at < limits.window; ++at) finder.insert(at);

    std::vector<lz_token> tokens;
    std::size_t at = limits.window;
    while (at < text.size()) {
        lz_token token = finder.best(at);
        if (token.is_literal()) token = lz_token::byte(text[at]);
        const std::size_t step = token.is_literal() ? 1 : token.length;
        for (std::size_t i = 0; i < step; ++i) finder.insert(at + i);
        at += step;
        tokens.push_back(token);
    }
    return tokens;
}

std::vector<std::uint8_t> lz_expand(const std::vector<lz_token>& tokens) {
    std::vector<std::uint8_t> out;
    for (const lz_token& token : tokens) {
        if (token.is_literal()) {
            out.push_back(token.literal);
            continue;
        }
        for (unsigned i = 0; i < token.length; ++i) {
            out.push_back(token.distance > out.size() ? 0 : out[out.size() - token.distance]);
        }
    }
    return out;
}
