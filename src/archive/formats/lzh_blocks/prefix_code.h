// A canonical prefix code given by its bit lengths, as the LZH block format
// sends its three codes, read high bit first. Uses the msb bit reader only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "bit_reader.h"

namespace lzh_blocks {

class prefix_code {
public:
    static constexpr unsigned max_symbols = 510;
    static constexpr int max_length = 16;

    // Codes by length, shortest first and by symbol within a length; a length
    // of 0 leaves a symbol out. False for a length over 16, more symbols than
    // max_symbols or more codes than the lengths leave room for.
    bool assign(const std::uint8_t* lengths, unsigned symbols);
    // The code of one symbol only, which takes no bits.
    void assign_single(unsigned symbol);
    // The next symbol; nothing when the bits form no code or run past the end.
    std::optional<unsigned> decode(codec::msb_bit_reader& in) const;

private:
    std::array<std::uint16_t, max_length + 1> count_{};  // codes of each length
    std::array<std::uint16_t, max_symbols> symbol_{};    // symbols in code order
    std::optional<unsigned> single_;
};

}  // namespace lzh_blocks
