// Huffman decoding of squeezed members through their stored tree, which is
// checked first to be a tree: children in range, no node reached twice.
#include "squeezed.h"

#include <array>
#include <vector>

#include "bit_reader.h"
#include "byte_order.h"
#include "packed.h"

namespace arc {
namespace {

// The tree as stored: a count (2 bytes), then per node its children for a
// 0 bit and a 1 bit (2 bytes each, signed). A child from 0 up is a node; a
// leaf holds -(value + 1), the value 256 ending the stream.
constexpr std::size_t node_count_size = 2;
constexpr std::size_t node_size = 4;
constexpr int max_nodes = 256;
constexpr int end_of_stream = 256;
constexpr int lowest_leaf = -(end_of_stream + 1);

struct node {
    std::array<int, 2> child;
};

// Every node reached once from the root, every child a node or a leaf.
bool is_tree(const std::vector<node>& nodes) {
    std::vector<bool> reached(nodes.size(), false);
    std::vector<int> pending{0};
    reached[0] = true;
    while (!pending.empty()) {
        const node& at = nodes[static_cast<std::size_t>(pending.back())];
        pending.pop_back();
        for (int child : at.child) {
            if (child < 0) continue;
            if (reached[static_cast<std::size_t>(child)]) return false;
            reached[static_cast<std::size_t>(child)] = true;
            pending.push_back(child);
        }
    }
    return true;
}

bool read_tree(const std::uint8_t* data, std::size_t length, std::vector<node>& nodes) {
    if (length < node_count_size) return false;
    const int count = codec::le16_signed(data);
    if (count < 0 || count > max_nodes || length - node_count_size < static_cast<std::size_t>(count) * node_size) {
        return false;
    }
    nodes.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* at = data + node_count_size + static_cast<std::size_t>(i) * node_size;
        for (int side = 0; side < 2; ++side) {
            const int child = codec::le16_signed(at + 2 * side);
            if (child >= count || child < lowest_leaf) return false;
            nodes[static_cast<std::size_t>(i)].child[static_cast<std::size_t>(side)] = child;
        }
    }
    return nodes.empty() || is_tree(nodes);
}

}  // namespace

codec::decode_result decode_squeezed(const std::uint8_t* data, std::size_t length, std::size_t limit,
                              std::size_t member_size) {
    bounded_output out(limit);
    rle90_expander runs(out);
    std::vector<node> nodes;
    if (!read_tree(data, length, nodes)) return out.finish(false);
    // No node: the stream holds only its end.
    if (nodes.empty()) return out.finish(true);
    const std::size_t codes_at = node_count_size + nodes.size() * node_size;
    codec::lsb_bit_reader in(data + codes_at, length - codes_at);
    while (out.size() < member_size) {
        int at = 0;
        do {
            std::optional<unsigned> bit = in.bits(1);
            // The data ending before the end code ends the stream too; the
            // size and the CRC tell whether anything is missing.
            if (!bit) return out.finish(runs.well_formed());
            at = nodes[static_cast<std::size_t>(at)].child[*bit];
        } while (at >= 0);
        const int value = -(at + 1);
        if (value == end_of_stream) break;
        if (!runs.put(static_cast<std::uint8_t>(value))) break;
    }
    return out.finish(runs.well_formed());
}

}  // namespace arc
