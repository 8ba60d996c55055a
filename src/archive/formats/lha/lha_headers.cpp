// The LHA header forms of levels 0 to 3, as far as telling one from other
// bytes needs them.
#include "lha_headers.h"

#include <algorithm>
#include <vector>

#include "archive_end.h"
#include "byte_order.h"

namespace {

// Fields common to every level.
constexpr std::size_t method_at = 2;  // "-lh5-" and the like, 5 bytes
constexpr std::size_t method_size = 5;
constexpr std::size_t compressed_length_at = 7;
constexpr std::size_t length_at = 11;
constexpr std::size_t dos_stamp_at = 15;  // levels 0 and 1; a Unix time at 2 and 3
constexpr std::size_t level_at = 20;
constexpr std::size_t common_size = 22;

// Levels 0 and 1: header length (not counting the first two bytes), checksum, ..., name length, name.
constexpr std::size_t short_length_at = 0;
constexpr std::size_t checksum_at = 1;
constexpr std::size_t checksum_from = 2;
constexpr std::size_t name_length_at = 21;
constexpr std::size_t level1_min_length = 25;
// A level 0 header without its CRC-16: its length counts the fields to the name's length, then the name.
constexpr std::size_t crc_less_length = 20;
constexpr std::size_t name_at = 22;
constexpr std::size_t longest_short_header = checksum_from + 255;

// Level 2: the whole header's length at 0, extended headers from 24 with 16-bit sizes.
constexpr std::size_t level2_min_size = 26;
constexpr std::size_t level2_extensions_at = 24;
// Level 3: the word size 4 at 0, the whole header's length at 24, extended headers from 28 with 32-bit sizes.
constexpr std::uint16_t level3_word_size = 4;
constexpr std::size_t level3_length_at = 24;
constexpr std::size_t level3_min_size = 32;
constexpr std::size_t level3_extensions_at = 28;
// The bytes read to tell a header: the search range and the largest header
// after it. A level 3 header may be longer (lhasa takes up to 1 MiB), but no
// tool writes one so long.
constexpr std::uint64_t window_size = lha_stub_search_size + 64 * 1024;

// Whether the `shown` first bytes of a method name (up to 5) are those of a "-lh?-" or "-lz[s45]-".
bool is_method_name_start(const std::uint8_t* method, std::size_t shown) {
    const bool lz = shown > 2 && method[2] == 'z';
    for (std::size_t i = 0; i < shown && i < method_size; ++i) {
        const std::uint8_t c = method[i];
        bool fits = false;
        switch (i) {
        case 0: case 4: fits = c == '-'; break;
        case 1: fits = c == 'l'; break;
        case 2: fits = c == 'h' || c == 'z'; break;
        default: fits = lz ? (c == 's' || c == '4' || c == '5') : (c > ' ' && c < 0x7F); break;
        }
        if (!fits) return false;
    }
    return true;
}

bool is_method_name(const std::uint8_t* method) { return is_method_name_start(method, method_size); }

// The bytes from a candidate header's start to the end of the search window.
struct window_view {
    const std::uint8_t* data;
    std::size_t size;
};

// The bytes from `at` to the end of the file, at most `most`.
std::vector<std::uint8_t> bytes_from(const byte_source& bytes, std::uint64_t at, std::size_t most) {
    if (at >= bytes.size()) return {};
    std::vector<std::uint8_t> out(static_cast<std::size_t>(std::min<std::uint64_t>(most, bytes.size() - at)));
    if (!bytes.read_at(at, out.data(), out.size())) return {};
    return out;
}

bool checksum_matches(window_view header, std::size_t length) {
    unsigned sum = 0;
    for (std::size_t i = checksum_from; i < length; ++i) sum += header.data[i];
    return (sum & 0xFF) == header.data[checksum_at];
}

// The chain of extended headers from `at` stays inside the header's `size` bytes and ends there.
bool extensions_fit(window_view header, std::size_t size, std::size_t at, std::size_t width) {
    while (at + width <= size) {
        const std::uint32_t next = codec::le(header.data + at, width);
        if (next == 0) return true;
        if (next < width + 1 || next > size - at - width) return false;
        at += next;
    }
    return false;
}

bool is_header_at(window_view header) {
    if (header.size < common_size || !is_method_name(header.data + method_at)) return false;
    switch (header.data[level_at]) {
    case 0:
    case 1: {
        const std::size_t length = checksum_from + header.data[short_length_at];
        // A level 0 header may lack its CRC-16 (read_crc_less_level0_header).
        const std::size_t minimum = header.data[level_at] == 0 ? crc_less_length : level1_min_length;
        if (length < checksum_from + minimum + header.data[name_length_at] || length > header.size) return false;
        return checksum_matches(header, length);
    }
    case 2: {
        const std::size_t size = codec::le16(header.data);
        if (size < level2_min_size || size > header.size) return false;
        return extensions_fit(header, size, level2_extensions_at, 2);
    }
    case 3: {
        if (header.size < level3_min_size || codec::le16(header.data) != level3_word_size) return false;
        const std::uint32_t size = codec::le32(header.data + level3_length_at);
        if (size < level3_min_size || size > header.size) return false;
        return extensions_fit(header, size, level3_extensions_at, 4);
    }
    default:
        return false;
    }
}

}  // namespace

std::optional<std::uint64_t> find_lha_start(const byte_source& bytes) {
    const std::size_t span = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), window_size));
    std::vector<std::uint8_t> window(span);
    if (!bytes.read_at(0, window.data(), window.size())) return std::nullopt;
    for (std::size_t at = 0; at < lha_stub_search_size && at + common_size <= span; ++at) {
        if (window[at + method_at] == '-' && is_header_at({window.data() + at, span - at})) return at;
    }
    return std::nullopt;
}

std::optional<lha_dos_stamp> lha_header_dos_stamp(const std::uint8_t* raw, std::size_t length) {
    if (length < common_size || raw[level_at] > 1) return std::nullopt;
    const std::uint32_t stamp = codec::le32(raw + dos_stamp_at);
    return lha_dos_stamp{static_cast<std::uint16_t>(stamp >> 16), static_cast<std::uint16_t>(stamp & 0xFFFF)};
}

std::optional<lha_crc_less_header> read_crc_less_level0_header(const byte_source& bytes, std::uint64_t at) {
    const std::vector<std::uint8_t> raw = bytes_from(bytes, at, longest_short_header);
    if (raw.size() < name_at || raw[level_at] != 0 || !is_method_name(raw.data() + method_at)) return std::nullopt;
    const std::size_t length = checksum_from + raw[short_length_at];
    if (raw[short_length_at] != crc_less_length + raw[name_length_at] || length > raw.size()) return std::nullopt;
    if (!checksum_matches({raw.data(), raw.size()}, length)) return std::nullopt;
    lha_crc_less_header header;
    std::copy(raw.begin() + method_at, raw.begin() + method_at + method_size, header.method);
    header.compressed_length = codec::le32(raw.data() + compressed_length_at);
    header.length = codec::le32(raw.data() + length_at);
    header.stamp = *lha_header_dos_stamp(raw.data(), raw.size());
    header.name.assign(raw.begin() + name_at, raw.begin() + static_cast<std::ptrdiff_t>(length));
    header.size = length;
    return header;
}

lha_tail lha_tail_at(const byte_source& bytes, std::uint64_t at) {
    if (at >= bytes.size()) return at == bytes.size() ? lha_tail::end : lha_tail::truncated;
    const std::vector<std::uint8_t> raw = bytes_from(bytes, at, level3_min_size);
    if (raw.empty() || raw[short_length_at] == 0) return lha_tail::end;
    const std::size_t shown = raw.size() > method_at ? std::min(raw.size() - method_at, method_size) : 0;
    if (shown == 0 || !is_method_name_start(raw.data() + method_at, shown)) {
        return is_padded_end(bytes, at) ? lha_tail::end : lha_tail::broken;
    }
    if (raw.size() < common_size) return lha_tail::truncated;
    // The header's whole length as its level gives it.
    std::uint64_t claimed = 0;
    switch (raw[level_at]) {
    case 0:
    case 1: claimed = checksum_from + raw[short_length_at]; break;
    case 2: claimed = codec::le16(raw.data()); break;
    case 3:
        if (raw.size() < level3_length_at + 4) return lha_tail::truncated;
        claimed = codec::le32(raw.data() + level3_length_at);
        break;
    default: return lha_tail::broken;
    }
    return claimed > bytes.size() - at ? lha_tail::truncated : lha_tail::broken;
}
