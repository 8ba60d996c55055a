// Shrink (method 1), after PKWARE's application note: LZW with 9 to 13 bit codes and partial clearing.
#include "legacy/legacy_methods.h"

#include <array>
#include <memory>

#include "bit_reader.h"

namespace zip::legacy {

namespace {

using bit_reader = codec::lsb_bit_reader;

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

}  // namespace zip::legacy
