// The padded end, read in one piece: at most max_end_padding bytes.
#include "archive_end.h"

#include <algorithm>
#include <vector>

namespace formats {

bool is_padded_end(const byte_source& bytes, std::uint64_t at) {
    if (at >= bytes.size()) return true;
    const std::uint64_t left = bytes.size() - at;
    if (left < cpm_record_size) return true;
    if (left > max_end_padding) return false;
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(left));
    if (!bytes.read_at(at, tail.data(), tail.size())) return false;
    return std::all_of(tail.begin(), tail.end(), [](std::uint8_t b) { return b == 0x1A || b == 0x00; });
}

}  // namespace formats
