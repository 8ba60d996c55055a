// The hashed string table of the first crunched forms and their decoder.
// A string is a slot's follower byte after the string of its predecessor
// slot; the 256 single bytes are entered first, then one string per code
// read after the first, until the table is full.
#include "old_crunched.h"

#include <array>
#include <memory>

#include "bit_reader.h"
#include "packed.h"

namespace arc {
namespace {

constexpr int code_bits = 12;
constexpr unsigned table_size = 1u << code_bits;
constexpr unsigned slot_mask = table_size - 1;
constexpr std::uint16_t no_predecessor = 0xFFFF;
// After a collision the search for a free slot starts this far past the
// chain's last slot.
constexpr unsigned collision_skip = 101;

struct slot {
    bool used = false;
    std::uint8_t follower = 0;
    std::uint16_t next = 0;  // the next slot whose string hashed here; 0 for none
    std::uint16_t predecessor = 0;
};

class hashed_table {
public:
    explicit hashed_table(crunch_hash hash) : hash_(hash) {
        for (unsigned byte = 0; byte < 256; ++byte) add(no_predecessor, static_cast<std::uint8_t>(byte));
    }
    const slot& operator[](unsigned code) const { return slots_[code]; }
    bool full() const { return entered_ == table_size; }

    void add(std::uint16_t predecessor, std::uint8_t follower) {
        slot& entry = slots_[free_slot_for(predecessor, follower)];
        entry.used = true;
        entry.next = 0;
        entry.predecessor = predecessor;
        entry.follower = follower;
        ++entered_;
    }

private:
    unsigned hash_of(std::uint16_t predecessor, std::uint8_t follower) const {
        const std::uint32_t key = (static_cast<std::uint32_t>(predecessor) + follower) & 0xFFFF;
        if (hash_ == crunch_hash::product) return (key * 15073u) & slot_mask;
        const std::uint32_t square_root = key | 0x0800;
        return ((square_root * square_root) >> 6) & slot_mask;
    }

    // The slot a new string takes: its hash slot when free, else the first
    // free slot from past the end of the hash slot's chain, linked to it.
    // Called only while the table has room.
    unsigned free_slot_for(std::uint16_t predecessor, std::uint8_t follower) {
        unsigned at = hash_of(predecessor, follower);
        if (!slots_[at].used) return at;
        while (slots_[at].next != 0) at = slots_[at].next;
        unsigned found = (at + collision_skip) & slot_mask;
        while (slots_[found].used) found = (found + 1) & slot_mask;
        slots_[at].next = static_cast<std::uint16_t>(found);
        return found;
    }

    crunch_hash hash_;
    std::array<slot, table_size> slots_{};
    unsigned entered_ = 0;
};

// Writes the string of `code` (in use) into `stack` from its end; gives its
// length, or 0 when its chain breaks (an unused slot, or longer than the table).
std::size_t spell(const hashed_table& table, unsigned code, std::array<std::uint8_t, table_size + 1>& stack,
                  std::size_t depth) {
    for (;;) {
        const slot& entry = table[code];
        if (!entry.used || depth >= stack.size()) return 0;
        stack[depth++] = entry.follower;
        if (entry.predecessor == no_predecessor) return depth;
        code = entry.predecessor;
    }
}

}  // namespace

bool decode_hashed_lzw(const std::uint8_t* data, std::size_t length, crunch_hash hash, byte_sink& out) {
    auto table = std::make_unique<hashed_table>(hash);
    auto stack = std::make_unique<std::array<std::uint8_t, table_size + 1>>();
    codec::msb_bit_reader in(data, length);
    std::optional<unsigned> first = in.bits(code_bits);
    if (!first) return true;
    // The first code is a single byte.
    const slot& single = (*table)[*first];
    if (!single.used || single.predecessor != no_predecessor) return false;
    unsigned previous = *first;
    std::uint8_t first_byte = single.follower;
    if (!out.put(first_byte)) return true;

    while (std::optional<unsigned> code = in.bits(code_bits)) {
        std::size_t depth = 0;
        unsigned spelt = *code;
        if (!(*table)[spelt].used) {
            // The string being entered now: the previous one and its first byte.
            (*stack)[depth++] = first_byte;
            spelt = previous;
        }
        depth = spell(*table, spelt, *stack, depth);
        if (depth == 0) return false;
        first_byte = (*stack)[depth - 1];
        if (!table->full()) table->add(static_cast<std::uint16_t>(previous), first_byte);
        previous = *code;
        while (depth > 0) {
            if (!out.put((*stack)[--depth])) return true;
        }
    }
    return true;
}

namespace {

codec::decode_result decode_crunched(const std::uint8_t* data, std::size_t length, std::size_t limit, crunch_hash hash,
                              bool runs_packed) {
    bounded_output out(limit);
    if (!runs_packed) {
        const bool ok = decode_hashed_lzw(data, length, hash, out);
        return out.finish(ok);
    }
    rle90_expander runs(out);
    const bool ok = decode_hashed_lzw(data, length, hash, runs);
    return out.finish(ok && runs.well_formed());
}

}  // namespace

codec::decode_result decode_crunched_5(const std::uint8_t* data, std::size_t length, std::size_t limit) {
    return decode_crunched(data, length, limit, crunch_hash::mid_square, false);
}

codec::decode_result decode_crunched_6(const std::uint8_t* data, std::size_t length, std::size_t limit) {
    return decode_crunched(data, length, limit, crunch_hash::mid_square, true);
}

codec::decode_result decode_crunched_7(const std::uint8_t* data, std::size_t length, std::size_t limit) {
    return decode_crunched(data, length, limit, crunch_hash::product, true);
}

}  // namespace arc
