// Reduce (methods 2 to 5), after PKWARE's application note: probabilistic follower sets, then a run-length and copy stage.
#include "legacy/legacy_methods.h"

#include <array>

#include "bit_reader.h"
#include "legacy/match_copy.h"

namespace zip::legacy {

using bit_reader = codec::lsb_bit_reader;

std::optional<byte_vector> unreduce(const std::uint8_t* data, std::size_t length, std::size_t size, int factor) {
    if (factor < 1 || factor > 4) return std::nullopt;
    bit_reader in(data, length);
    std::array<std::array<std::uint8_t, 64>, 256> followers{};
    std::array<unsigned, 256> follower_count{};
    for (int j = 255; j >= 0; --j) {
        std::optional<unsigned> count = in.bits(6);
        if (!count) return std::nullopt;
        follower_count[j] = *count;
        for (unsigned i = 0; i < *count; ++i) {
            std::optional<unsigned> value = in.bits(8);
            if (!value) return std::nullopt;
            followers[j][i] = static_cast<std::uint8_t>(*value);
        }
    }
    auto index_bits = [](unsigned count) {
        int bits = 1;
        while ((1u << bits) < count) ++bits;
        return bits;
    };
    const unsigned length_mask = 0x7Fu >> (factor - 1);
    byte_vector out;
    out.reserve(size);
    unsigned last = 0, state = 0, value = 0, run = 0;
    while (out.size() < size) {
        unsigned c;
        if (follower_count[last] == 0) {
            std::optional<unsigned> literal = in.bits(8);
            if (!literal) return std::nullopt;
            c = *literal;
        } else {
            std::optional<unsigned> flag = in.bits(1);
            if (!flag) return std::nullopt;
            std::optional<unsigned> got = *flag ? in.bits(8) : in.bits(index_bits(follower_count[last]));
            if (!got) return std::nullopt;
            if (!*flag && *got >= follower_count[last]) return std::nullopt;
            c = *flag ? *got : followers[last][*got];
        }
        last = c;
        switch (state) {
        case 0:
            if (c != 144) out.push_back(static_cast<std::uint8_t>(c));
            else state = 1;
            break;
        case 1:
            if (c == 0) {
                out.push_back(144);
                state = 0;
            } else {
                value = c;
                run = c & length_mask;
                state = run == length_mask ? 2 : 3;
            }
            break;
        case 2:
            run += c;
            state = 3;
            break;
        default: {
            std::size_t distance = ((value >> (8 - factor)) << 8) + c + 1;
            copy_back(out, distance, run + 3, size);
            state = 0;
            break;
        }
        }
    }
    return out;
}

}  // namespace zip::legacy
