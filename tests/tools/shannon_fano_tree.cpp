// The Shannon-Fano trees of Implode: bit lengths from symbol counts (a
// Huffman code held to 16 bits), the packed form the stream stores, and the
// codes the application note derives from the lengths.
#include <algorithm>
#include <numeric>
#include <queue>

#include "legacy_encoders.h"

namespace {

constexpr int longest_code = 16;

// Huffman code lengths; equal weights merge oldest first, so that equal
// counts give a balanced tree.
std::vector<int> huffman_lengths(const std::vector<std::size_t>& weights) {
    using entry = std::pair<std::size_t, std::size_t>;  // weight, node
    std::priority_queue<entry, std::vector<entry>, std::greater<entry>> queue;
    std::vector<std::size_t> parent(2 * weights.size(), 0);
    for (std::size_t symbol = 0; symbol < weights.size(); ++symbol) queue.push({weights[symbol], symbol});
    std::size_t next = weights.size();
    while (queue.size() > 1) {
        const entry first = queue.top();
        queue.pop();
        const entry second = queue.top();
        queue.pop();
        parent[first.second] = parent[second.second] = next;
        queue.push({first.first + second.first, next++});
    }
    const std::size_t top = next - 1;
    std::vector<int> lengths(weights.size(), 0);
    for (std::size_t symbol = 0; symbol < weights.size(); ++symbol) {
        for (std::size_t node = symbol; node != top; node = parent[node]) ++lengths[symbol];
    }
    return lengths;
}

}  // namespace

std::vector<int> shannon_fano_lengths(const std::vector<std::size_t>& counts) {
    std::vector<std::size_t> weights = counts;
    for (;;) {
        std::vector<int> lengths = huffman_lengths(weights);
        if (*std::max_element(lengths.begin(), lengths.end()) <= longest_code) return lengths;
        // Too deep: flatten the counts and try again; all equal ends it.
        if (*std::max_element(weights.begin(), weights.end()) <= 1) weights.assign(weights.size(), 1);
        for (std::size_t& weight : weights) weight = (weight + 1) / 2;
    }
}

byte_string packed_tree(const std::vector<int>& lengths) {
    byte_string runs;
    for (std::size_t at = 0; at < lengths.size();) {
        std::size_t run = 1;
        while (run < 16 && at + run < lengths.size() && lengths[at + run] == lengths[at]) ++run;
        runs.push_back(static_cast<std::uint8_t>((run - 1) << 4 | static_cast<unsigned>(lengths[at] - 1)));
        at += run;
    }
    runs.insert(runs.begin(), static_cast<std::uint8_t>(runs.size() - 1));
    return runs;
}

std::vector<unsigned> shannon_fano_codes(const std::vector<int>& lengths) {
    // Sorted by length, equal lengths in stored order; codes count up from
    // the last (longest) entry, each length stepping by its share of 2^16.
    std::vector<std::size_t> order(lengths.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lengths[a] < lengths[b]; });
    std::vector<unsigned> codes(lengths.size());
    std::uint32_t code = 0, increment = 0;
    int last_length = 0;
    for (std::size_t k = order.size(); k-- > 0;) {
        const std::size_t symbol = order[k];
        code += increment;
        if (lengths[symbol] != last_length) {
            last_length = lengths[symbol];
            increment = 1u << (longest_code - last_length);
        }
        codes[symbol] = code >> (longest_code - lengths[symbol]);
    }
    return codes;
}
