// Test-only writers of ARC data where no maker at hand writes it: member
// headers (method 1, lying sizes, other methods' numbers), run packing as
// ARC packs, the first crunched forms (methods 5 to 7, which no arc since
// 5.0 writes), squeezed trees and LZW code streams set down code by code.
// Written from the format's description; arc reads back what they make.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "byte_source.h"
#include "crc.h"

namespace arc_test {


struct header_fields {
    int method = 2;
    std::string name = "FILE_ID.DIZ";
    std::uint32_t stored_size = 0;
    std::uint32_t original_size = 0;
    std::uint16_t date = 0x2A21;  // 1 January 2001
    std::uint16_t time = 0x6000;  // 12:00
    std::uint16_t crc = 0;
};

inline void put_le(byte_vector& out, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline byte_vector header_bytes(const header_fields& fields) {
    byte_vector out;
    out.reserve(29);
    out.push_back(0x1A);
    out.push_back(static_cast<std::uint8_t>(fields.method));
    std::array<std::uint8_t, 13> name{};
    for (std::size_t i = 0; i < fields.name.size() && i < name.size(); ++i) name[i] = static_cast<std::uint8_t>(fields.name[i]);
    out.insert(out.end(), name.begin(), name.end());
    put_le(out, fields.stored_size, 4);
    put_le(out, fields.date, 2);
    put_le(out, fields.time, 2);
    put_le(out, fields.crc, 2);
    if (fields.method != 1) put_le(out, fields.original_size, 4);
    return out;
}

// A member: its header (sizes of `data` and `original`, CRC of `original`), then `data`.
inline byte_vector member_bytes(int method, const std::string& name, const byte_vector& data, const byte_vector& original) {
    header_fields fields;
    fields.method = method;
    fields.name = name;
    fields.stored_size = static_cast<std::uint32_t>(data.size());
    fields.original_size = static_cast<std::uint32_t>(original.size());
    fields.crc = codec::crc16_of(original.data(), original.size());
    byte_vector out = header_bytes(fields);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

inline const byte_vector end_marker{0x1A, 0x00};

inline byte_vector joined(const std::vector<byte_vector>& parts) {
    byte_vector out;
    for (const byte_vector& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Run packing as ARC does it: a run of 3 to 255 bytes becomes the byte, 0x90
// and the count; 0x90 itself becomes 0x90 0 and starts no run.
inline byte_vector rle90_pack(const byte_vector& in) {
    byte_vector out;
    std::size_t i = 0;
    while (i < in.size()) {
        const std::uint8_t byte = in[i];
        if (byte == 0x90) {
            out.push_back(0x90);
            out.push_back(0);
            ++i;
            continue;
        }
        std::size_t run = 1;
        while (i + run < in.size() && in[i + run] == byte && run < 255) ++run;
        out.push_back(byte);
        if (run == 2) out.push_back(byte);
        if (run > 2) {
            out.push_back(0x90);
            out.push_back(static_cast<std::uint8_t>(run));
        }
        i += run;
    }
    return out;
}

// --- The first crunched forms: a 4096-slot string table where a string's
// code is the slot it hashed to (or the first free slot 101 past the end of
// that slot's collision chain), codes set down 12 bits each, high bits first.

enum class old_hash { mid_square, product };

class old_crunch_encoder {
public:
    explicit old_crunch_encoder(old_hash hash) : hash_(hash) {
        for (unsigned byte = 0; byte < 256; ++byte) enter(none, static_cast<std::uint8_t>(byte));
    }

    byte_vector encode(const byte_vector& in) {
        std::vector<unsigned> codes;
        if (in.empty()) return {};
        unsigned current = find(none, in[0]);
        for (std::size_t i = 1; i < in.size(); ++i) {
            const unsigned longer = find(current, in[i]);
            if (longer != missing) {
                current = longer;
                continue;
            }
            codes.push_back(current);
            if (entered_ < 4096) enter(current, in[i]);
            current = find(none, in[i]);
        }
        codes.push_back(current);
        return pack(codes);
    }

    // The code of a single byte, and whether a slot holds a string, for streams made by hand.
    unsigned single(std::uint8_t byte) const { return find(none, byte); }
    bool is_used(unsigned code) const { return slots_[code].used; }

    // Codes set down in pairs, three bytes to a pair; a last odd code takes two bytes.
    static byte_vector pack(const std::vector<unsigned>& codes) {
        byte_vector out;
        for (std::size_t i = 0; i < codes.size(); i += 2) {
            out.push_back(static_cast<std::uint8_t>(codes[i] >> 4));
            if (i + 1 < codes.size()) {
                out.push_back(static_cast<std::uint8_t>(((codes[i] & 0x0F) << 4) | (codes[i + 1] >> 8)));
                out.push_back(static_cast<std::uint8_t>(codes[i + 1]));
            } else {
                out.push_back(static_cast<std::uint8_t>((codes[i] & 0x0F) << 4));
            }
        }
        return out;
    }

private:
    static constexpr unsigned none = 0xFFFF;
    static constexpr unsigned missing = 0x10000;
    struct slot {
        bool used = false;
        unsigned predecessor = 0, next = 0;
        std::uint8_t follower = 0;
    };

    unsigned hash_of(unsigned predecessor, std::uint8_t follower) const {
        const unsigned key = (predecessor + follower) & 0xFFFF;
        if (hash_ == old_hash::product) return (key * 15073u) & 0xFFF;
        const unsigned long long squared = static_cast<unsigned long long>(key | 0x800) * (key | 0x800);
        return static_cast<unsigned>(squared >> 6) & 0xFFF;
    }

    unsigned find(unsigned predecessor, std::uint8_t follower) const {
        unsigned at = hash_of(predecessor, follower);
        for (;;) {
            const slot& entry = slots_[at];
            if (entry.used && entry.predecessor == predecessor && entry.follower == follower) return at;
            if (!entry.used || entry.next == 0) return missing;
            at = entry.next;
        }
    }

    void enter(unsigned predecessor, std::uint8_t follower) {
        unsigned at = hash_of(predecessor, follower);
        if (slots_[at].used) {
            while (slots_[at].next != 0) at = slots_[at].next;
            unsigned free_slot = (at + 101) & 0xFFF;
            while (slots_[free_slot].used) free_slot = (free_slot + 1) & 0xFFF;
            slots_[at].next = free_slot;
            at = free_slot;
        }
        slots_[at] = slot{true, predecessor, 0, follower};
        ++entered_;
    }

    old_hash hash_;
    std::array<slot, 4096> slots_{};
    unsigned entered_ = 0;
};

inline byte_vector old_crunch(const byte_vector& in, old_hash hash) { return old_crunch_encoder(hash).encode(in); }

// --- Squeezed streams: the node count, each node's two children (a node
// index, or -(value + 1) for a leaf, 256 the end), then codes low bit first.

struct squeeze_node {
    int zero, one;
};

inline byte_vector squeezed_stream(const std::vector<squeeze_node>& nodes, const std::vector<int>& bits) {
    byte_vector out;
    put_le(out, static_cast<std::uint32_t>(nodes.size()), 2);
    for (const squeeze_node& node : nodes) {
        put_le(out, static_cast<std::uint32_t>(node.zero) & 0xFFFF, 2);
        put_le(out, static_cast<std::uint32_t>(node.one) & 0xFFFF, 2);
    }
    for (std::size_t i = 0; i < bits.size(); i += 8) {
        std::uint8_t byte = 0;
        for (std::size_t b = 0; b < 8 && i + b < bits.size(); ++b) byte |= static_cast<std::uint8_t>(bits[i + b] << b);
        out.push_back(byte);
    }
    return out;
}

inline int leaf(int value) { return -(value + 1); }

// --- Dynamic LZW code streams (methods 8 and 9) set down code by code: 9
// bits to start, one more each time the next free code outgrows the width
// (up to `max_bits`), back to 9 after code 256; codes in groups of eight of
// one width, the rest of a group skipped when the width changes.
inline byte_vector pack_lzw_codes(const std::vector<unsigned>& codes, int max_bits) {
    byte_vector out;
    std::size_t group_start = 0, group_size = 0, bit = 0;
    int width = 9;
    unsigned free_code = 257;
    bool first = true;
    auto top = [&] { return width == max_bits ? 1u << max_bits : (1u << width) - 1; };
    for (std::size_t i = 0; i < codes.size(); ++i) {
        bool new_group = bit + static_cast<std::size_t>(width) > group_size * 8;
        if (free_code > top()) {
            ++width;
            new_group = true;
        }
        if (i > 0 && codes[i - 1] == 256) {
            width = 9;
            new_group = true;
        }
        if (new_group) {
            group_start += group_size;
            group_size = static_cast<std::size_t>(width);
            bit = 0;
            out.resize(group_start + group_size, 0);
        }
        for (int b = 0; b < width; ++b, ++bit) {
            if ((codes[i] >> b) & 1) out[group_start + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
        }
        if (codes[i] == 256) {
            free_code = 256;
        } else if (!first && free_code < (1u << max_bits)) {
            ++free_code;
        } else if (first) {
            first = false;
        }
    }
    out.resize(group_start + (bit + 7) / 8);
    return out;
}

}  // namespace arc_test
