// The canonical prefix code: counts of each length, symbols in code order,
// decoded by walking the lengths over 16 bits looked at once.
#include "prefix_code.h"

namespace lzh_blocks {

bool prefix_code::assign(const std::uint8_t* lengths, unsigned symbols) {
    if (symbols > max_symbols) return false;
    single_.reset();
    count_.fill(0);
    for (unsigned s = 0; s < symbols; ++s) {
        if (lengths[s] > max_length) return false;
        ++count_[lengths[s]];
    }
    count_[0] = 0;
    // Each length doubles the room; the codes of that length take some of it.
    long room = 1;
    for (int length = 1; length <= max_length; ++length) {
        room = room * 2 - count_[length];
        if (room < 0) return false;
    }
    std::array<std::uint16_t, max_length + 2> next{};
    for (int length = 1; length <= max_length; ++length) next[length + 1] = next[length] + count_[length];
    for (unsigned s = 0; s < symbols; ++s) {
        if (lengths[s] != 0) symbol_[next[lengths[s]]++] = static_cast<std::uint16_t>(s);
    }
    return true;
}

void prefix_code::assign_single(unsigned symbol) {
    count_.fill(0);
    single_ = symbol;
}

std::optional<unsigned> prefix_code::decode(codec::msb_bit_reader& in) const {
    if (single_) return single_;
    const unsigned bits = in.peek(max_length);
    unsigned code = 0, first = 0, index = 0;
    for (int length = 1; length <= max_length; ++length) {
        code |= (bits >> (max_length - length)) & 1u;
        const unsigned count = count_[length];
        if (code - first < count) {
            if (!in.skip(length)) return std::nullopt;
            return symbol_[index + code - first];
        }
        index += count;
        first = (first + count) << 1;
        code <<= 1;
    }
    return std::nullopt;
}

}  // namespace lzh_blocks
