// Shrink, Reduce and Implode decoders.
#include "legacy/legacy_methods.h"

#include <array>
#include <memory>

namespace {

// Reads bits from the low end of each byte first, as every PKZIP method stores them.
class bit_reader {
public:
    bit_reader(const std::uint8_t* data, std::size_t length) : data_(data), length_(length) {}
    // Nothing past the end of the data.
    std::optional<unsigned> bits(int count) {
        while (held_ < count) {
            if (at_ >= length_) return std::nullopt;
            buffer_ |= static_cast<std::uint32_t>(data_[at_++]) << held_;
            held_ += 8;
        }
        unsigned value = buffer_ & ((1u << count) - 1);
        buffer_ >>= count;
        held_ -= count;
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t length_;
    std::size_t at_ = 0;
    std::uint32_t buffer_ = 0;
    int held_ = 0;
};

// Copies `count` bytes from `distance` back in `out`; bytes before the start read as zeros.
void copy_back(byte_vector& out, std::size_t distance, std::size_t count, std::size_t size) {
    for (std::size_t i = 0; i < count && out.size() < size; ++i) {
        out.push_back(distance > out.size() ? 0 : out[out.size() - distance]);
    }
}

// --- Shrink: LZW with 9 to 13 bit codes and partial clearing.

constexpr int shrink_max_bits = 13;
constexpr unsigned shrink_table_size = 1u << shrink_max_bits;
constexpr unsigned shrink_control = 256;
constexpr std::int32_t shrink_free = -1;

struct shrink_table {
    std::array<std::int32_t, shrink_table_size> parent;  // shrink_free for an unused code
    std::array<std::uint8_t, shrink_table_size> suffix;

    shrink_table() {
        parent.fill(shrink_free);
        for (unsigned code = 0; code < 256; ++code) {
            parent[code] = static_cast<std::int32_t>(shrink_table_size);  // a root
            suffix[code] = static_cast<std::uint8_t>(code);
        }
    }
    bool in_use(unsigned code) const { return code < 256 || (code > shrink_control && parent[code] != shrink_free); }

    unsigned next_free(unsigned from) const {
        while (from < shrink_table_size && parent[from] != shrink_free) ++from;
        return from;
    }

    // Frees every code above 256 that is no other code's prefix.
    void partial_clear() {
        std::array<bool, shrink_table_size> has_child{};
        for (unsigned code = shrink_control + 1; code < shrink_table_size; ++code) {
            if (parent[code] != shrink_free && parent[code] < static_cast<std::int32_t>(shrink_table_size)) {
                has_child[static_cast<unsigned>(parent[code])] = true;
            }
        }
        for (unsigned code = shrink_control + 1; code < shrink_table_size; ++code) {
            if (!has_child[code]) parent[code] = shrink_free;
        }
    }

    // Appends the code's string and gives its first byte. The string is read
    // through the parents each time: a clear can free a code's prefix and a
    // new string take its place (the code is "adopted"), which changes it.
    std::uint8_t append_string(unsigned code, byte_vector& out, std::size_t size) const {
        std::uint8_t stack[shrink_table_size];
        std::size_t depth = 0;
        while (code < shrink_table_size && depth < shrink_table_size) {
            stack[depth++] = suffix[code];
            code = static_cast<unsigned>(parent[code]);
        }
        const std::uint8_t first_byte = stack[depth - 1];
        while (depth > 0 && out.size() < size) out.push_back(stack[--depth]);
        return first_byte;
    }
};

}  // namespace

std::optional<byte_vector> unshrink(const std::uint8_t* data, std::size_t length, std::size_t size) {
    byte_vector out;
    out.reserve(size);
    if (size == 0) return out;
    auto table = std::make_unique<shrink_table>();
    bit_reader in(data, length);
    int code_bits = 9;
    std::optional<unsigned> first_code = in.bits(code_bits);
    if (!first_code || *first_code > 255) return std::nullopt;
    unsigned previous = *first_code;
    out.push_back(static_cast<std::uint8_t>(previous));
    unsigned free_code = table->next_free(shrink_control + 1);

    while (out.size() < size) {
        std::optional<unsigned> code = in.bits(code_bits);
        if (!code) return std::nullopt;
        if (*code == shrink_control) {
            std::optional<unsigned> command = in.bits(code_bits);
            if (!command) return std::nullopt;
            if (*command == 1 && code_bits < shrink_max_bits) {
                ++code_bits;
            } else if (*command == 2) {
                table->partial_clear();
                free_code = table->next_free(shrink_control + 1);
            } else {
                return std::nullopt;
            }
            continue;
        }
        std::uint8_t first_byte;
        if (table->in_use(*code)) {
            first_byte = table->append_string(*code, out, size);
        } else {
            // The code being defined now: the previous string and its own first byte.
            if (*code != free_code) return std::nullopt;
            first_byte = table->append_string(previous, out, size);
            if (out.size() < size) out.push_back(first_byte);
        }
        if (free_code < shrink_table_size) {
            table->parent[free_code] = static_cast<std::int32_t>(previous);
            table->suffix[free_code] = first_byte;
            free_code = table->next_free(free_code + 1);
        }
        previous = *code;
    }
    return out;
}

// --- Reduce: probabilistic follower sets, then a run-length and copy stage.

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

// --- Implode: a sliding dictionary with Shannon-Fano coded lengths and distances.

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

std::optional<byte_vector> decode_legacy_method(int method, const std::uint8_t* data, std::size_t length,
                                                std::size_t size, std::uint16_t general_flags) {
    if (method == 1) return unshrink(data, length, size);
    if (method >= 2 && method <= 5) return unreduce(data, length, size, method - 1);
    if (method == 6) return explode(data, length, size, general_flags);
    return std::nullopt;
}

std::uint32_t crc32_of(const std::uint8_t* data, std::size_t length) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}
