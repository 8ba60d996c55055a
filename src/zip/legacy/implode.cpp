// Implode (method 6), after PKWARE's application note: a sliding dictionary with Shannon-Fano coded lengths and distances.
#include "legacy/legacy_methods.h"

#include <array>

#include "bit_reader.h"
#include "legacy/match_copy.h"

namespace zip::legacy {

using bit_reader = codec::lsb_bit_reader;

namespace {

// A prefix code from bit lengths, decoded one bit at a time; implode stores
// its codes with every bit inverted.
class shannon_fano_code {
public:
    bool read(bit_reader& in, unsigned symbols) {
        std::optional<unsigned> bytes = in.bits(8);
        if (!bytes) return false;
        std::vector<int> lengths;
        for (unsigned i = 0; i <= *bytes; ++i) {
            std::optional<unsigned> packed = in.bits(8);
            if (!packed) return false;
            int bit_length = static_cast<int>(*packed & 0x0F) + 1;
            unsigned repeat = (*packed >> 4) + 1;
            for (unsigned r = 0; r < repeat; ++r) lengths.push_back(bit_length);
        }
        if (lengths.size() != symbols) return false;
        count_.fill(0);
        for (int bit_length : lengths) ++count_[bit_length];
        std::array<unsigned, 18> offset{};
        for (int len = 1; len <= 16; ++len) offset[len + 1] = offset[len] + count_[len];
        symbol_.assign(symbols, 0);
        for (unsigned s = 0; s < symbols; ++s) symbol_[offset[lengths[s]]++] = s;
        return true;
    }

    std::optional<unsigned> decode(bit_reader& in) const {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= 16; ++len) {
            std::optional<unsigned> bit = in.bits(1);
            if (!bit) return std::nullopt;
            code |= static_cast<int>(*bit ^ 1u);
            int count = static_cast<int>(count_[len]);
            if (code - count < first) return symbol_[static_cast<std::size_t>(index + code - first)];
            index += count;
            first += count;
            first <<= 1;
            code <<= 1;
        }
        return std::nullopt;
    }

private:
    std::array<unsigned, 17> count_{};
    std::vector<unsigned> symbol_;
};

}  // namespace

std::optional<byte_vector> explode(const std::uint8_t* data, std::size_t length, std::size_t size,
                                   std::uint16_t general_flags) {
    const bool big_dictionary = (general_flags & 0x02) != 0;
    const bool literal_tree = (general_flags & 0x04) != 0;
    const int low_distance_bits = big_dictionary ? 7 : 6;
    const unsigned minimum_match = literal_tree ? 3 : 2;
    bit_reader in(data, length);
    shannon_fano_code literals, lengths, distances;
    if (literal_tree && !literals.read(in, 256)) return std::nullopt;
    if (!lengths.read(in, 64) || !distances.read(in, 64)) return std::nullopt;

    byte_vector out;
    out.reserve(size);
    while (out.size() < size) {
        std::optional<unsigned> is_literal = in.bits(1);
        if (!is_literal) return std::nullopt;
        if (*is_literal) {
            std::optional<unsigned> c = literal_tree ? literals.decode(in) : in.bits(8);
            if (!c) return std::nullopt;
            out.push_back(static_cast<std::uint8_t>(*c));
            continue;
        }
        std::optional<unsigned> low = in.bits(low_distance_bits);
        std::optional<unsigned> high = low ? distances.decode(in) : std::nullopt;
        std::optional<unsigned> run = high ? lengths.decode(in) : std::nullopt;
        if (!run) return std::nullopt;
        unsigned match = *run;
        if (match == 63) {
            std::optional<unsigned> extra = in.bits(8);
            if (!extra) return std::nullopt;
            match += *extra;
        }
        std::size_t distance = ((static_cast<std::size_t>(*high) << low_distance_bits) | *low) + 1;
        copy_back(out, distance, match + minimum_match, size);
    }
    return out;
}

}  // namespace zip::legacy
