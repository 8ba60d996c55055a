// Dynamic LZW decoding over code groups: a group is as many bytes as the
// code width, eight codes, and a code never runs past its group's end.
#include "dynamic_lzw.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace arc {
namespace {

constexpr int first_code_bits = 9;
constexpr unsigned clear_code = 256;
constexpr unsigned first_free_code = 257;

// The codes of the stream, a group at a time.
class code_groups {
public:
    code_groups(const std::uint8_t* data, std::size_t length) : data_(data), length_(length) {}

    // The next code of `bits` bits, from a new group when `new_group` or when
    // the current one holds no whole code more; nothing at the end.
    std::optional<unsigned> next(int bits, bool new_group) {
        if (new_group || offset_ + static_cast<std::size_t>(bits) > group_bits_) {
            group_start_ = group_end_;
            group_end_ = group_start_ + std::min<std::size_t>(static_cast<std::size_t>(bits), length_ - group_start_);
            group_bits_ = (group_end_ - group_start_) * 8;
            offset_ = 0;
            if (static_cast<std::size_t>(bits) > group_bits_) return std::nullopt;
        }
        unsigned code = 0;
        for (int taken = 0; taken < bits;) {
            const std::size_t bit = offset_ + static_cast<std::size_t>(taken);
            const unsigned byte = data_[group_start_ + bit / 8] >> (bit % 8);
            const int count = std::min(8 - static_cast<int>(bit % 8), bits - taken);
            code |= (byte & ((1u << count) - 1)) << taken;
            taken += count;
        }
        offset_ += static_cast<std::size_t>(bits);
        return code;
    }

private:
    const std::uint8_t* data_;
    std::size_t length_;
    std::size_t group_start_ = 0;
    std::size_t group_end_ = 0;
    std::size_t group_bits_ = 0;
    std::size_t offset_ = 0;
};

// The code width and the table's fill, which sets the width.
class code_width {
public:
    explicit code_width(int max_bits) : max_bits_(max_bits) { reset(); }
    void reset() {
        bits_ = first_code_bits;
        top_ = (1u << bits_) - 1;
    }
    // Widens when the next free code no longer fits.
    void widen_for(unsigned free_code) {
        if (free_code <= top_) return;
        ++bits_;
        top_ = bits_ == max_bits_ ? 1u << max_bits_ : (1u << bits_) - 1;
    }
    int bits() const { return bits_; }

private:
    int max_bits_;
    int bits_ = first_code_bits;
    unsigned top_ = 0;
};

}  // namespace

bool decode_dynamic_lzw(const std::uint8_t* data, std::size_t length, int max_code_bits, byte_sink& out,
                        dynamic_lzw_trace* trace) {
    const unsigned table_size = 1u << max_code_bits;
    std::vector<std::uint16_t> prefix(table_size, 0);
    std::vector<std::uint8_t> suffix(table_size, 0);
    for (unsigned byte = 0; byte < 256; ++byte) suffix[byte] = static_cast<std::uint8_t>(byte);
    std::vector<std::uint8_t> stack(table_size + 1);
    dynamic_lzw_trace ignored;
    dynamic_lzw_trace& seen = trace ? *trace : ignored;

    code_groups in(data, length);
    code_width width(max_code_bits);
    unsigned free_code = first_free_code;
    bool cleared = false;
    // The width grows after 256, 512, 1024... codes from the start or from a
    // clear, always at the end of a group of eight: only a clear cuts one short.
    auto next_code = [&]() {
        width.widen_for(free_code);
        bool new_group = false;
        if (cleared) {
            width.reset();
            cleared = false;
            new_group = true;
        }
        seen.widest_code = std::max(seen.widest_code, width.bits());
        std::optional<unsigned> code = in.next(width.bits(), new_group);
        if (code) ++seen.codes;
        return code;
    };

    std::optional<unsigned> first = next_code();
    if (!first) return true;
    if (*first >= clear_code) return false;
    unsigned previous = *first;
    std::uint8_t first_byte = static_cast<std::uint8_t>(previous);
    if (!out.put(first_byte)) return true;

    while (std::optional<unsigned> code = next_code()) {
        if (*code == clear_code) {
            ++seen.clears;
            cleared = true;
            free_code = clear_code;  // the code read next enters a string at 256, never used
            code = next_code();
            if (!code) break;
            if (*code >= clear_code) return false;
        }
        std::size_t depth = 0;
        unsigned spelt = *code;
        if (spelt >= free_code) {
            // Only the code being defined now may be used before it is: the
            // previous string and its own first byte.
            if (spelt > free_code) return false;
            stack[depth++] = first_byte;
            spelt = previous;
        }
        while (spelt >= clear_code) {
            if (depth >= table_size) return false;
            stack[depth++] = suffix[spelt];
            spelt = prefix[spelt];
        }
        stack[depth++] = static_cast<std::uint8_t>(spelt);
        first_byte = static_cast<std::uint8_t>(spelt);
        if (free_code < table_size) {
            prefix[free_code] = static_cast<std::uint16_t>(previous);
            suffix[free_code] = first_byte;
            ++free_code;
        }
        previous = *code;
        while (depth > 0) {
            if (!out.put(stack[--depth])) return true;
        }
    }
    return true;
}

}  // namespace arc
