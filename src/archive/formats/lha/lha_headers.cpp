// The LHA header forms of levels 0 to 3, as far as telling one from other
// bytes needs them.
#include "lha_headers.h"

#include <algorithm>
#include <vector>

#include "archive_end.h"
#include "byte_order.h"

namespace lha {
namespace {

using namespace format;

// The bytes read to tell a header: the search range and the largest header
// after it. A level 3 header may be longer (lhasa takes up to 1 MiB), but no
// tool writes one so long.
constexpr std::uint64_t window_size = stub_search_size + 64 * 1024;

// Whether the `shown` first bytes of a method name (up to 5) are those of a "-lh?-" or "-lz[s45]-".
bool is_method_name_start(const std::uint8_t* method, std::size_t shown) {
    const bool lz = shown > 2 && method[2] == 'z';
    for (std::size_t i = 0; i < shown && i < common::method_size; ++i) {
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

bool is_method_name(const std::uint8_t* method) { return is_method_name_start(method, common::method_size); }

// The bytes from a candidate header's start to the end of the search window.
struct window_view {
    const std::uint8_t* data;
    std::size_t size;
};

bool checksum_matches(window_view header, std::size_t length) {
    unsigned sum = 0;
    for (std::size_t i = short_header::checksum_from; i < length; ++i) sum += header.data[i];
    return (sum & 0xFF) == header.data[short_header::checksum];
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
    if (header.size < common::size || !is_method_name(header.data + common::method)) return false;
    switch (header.data[common::level]) {
    case 0:
    case 1: {
        const std::size_t length = short_header::checksum_from + header.data[short_header::length];
        // A level 0 header may lack its CRC-16 (read_crc_less_level0_header).
        const std::size_t minimum = header.data[common::level] == 0 ? short_header::crc_less_length : short_header::level1_min_length;
        if (length < short_header::checksum_from + minimum + header.data[short_header::name_length] || length > header.size) return false;
        return checksum_matches(header, length);
    }
    case 2: {
        const std::size_t size = codec::le16(header.data);
        if (size < level2::min_size || size > header.size) return false;
        return extensions_fit(header, size, level2::extensions, level2::extension_size_width);
    }
    case 3: {
        if (header.size < level3::min_size || codec::le16(header.data) != level3::word_size) return false;
        const std::uint32_t size = codec::le32(header.data + level3::length);
        if (size < level3::min_size || size > header.size) return false;
        return extensions_fit(header, size, level3::extensions, level3::extension_size_width);
    }
    default:
        return false;
    }
}

}  // namespace

std::optional<std::uint64_t> find_start(const formats::byte_source& bytes) {
    const std::size_t span = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), window_size));
    std::vector<std::uint8_t> window(span);
    if (!bytes.read_at(0, window.data(), window.size())) return std::nullopt;
    for (std::size_t at = 0; at < stub_search_size && at + common::size <= span; ++at) {
        if (window[at + common::method] == '-' && is_header_at({window.data() + at, span - at})) return at;
    }
    return std::nullopt;
}

bool opens_with_method_name(const formats::byte_source& bytes) {
    constexpr std::size_t shown = common::method + common::method_size;
    std::uint8_t head[shown] = {};
    return bytes.read_at(0, head, shown) && head[common::method] == '-' && head[shown - 1] == '-';
}

std::optional<crc_less_header> read_crc_less_level0_header(const formats::byte_source& bytes, std::uint64_t at) {
    const std::vector<std::uint8_t> raw = formats::read_up_to(bytes, at, short_header::longest);
    if (raw.size() < short_header::name || raw[common::level] != 0 || !is_method_name(raw.data() + common::method)) return std::nullopt;
    const std::size_t length = short_header::checksum_from + raw[short_header::length];
    if (raw[short_header::length] != short_header::crc_less_length + raw[short_header::name_length] || length > raw.size()) return std::nullopt;
    if (!checksum_matches({raw.data(), raw.size()}, length)) return std::nullopt;
    crc_less_header header;
    std::copy(raw.begin() + common::method, raw.begin() + common::method + common::method_size, header.method);
    header.compressed_length = codec::le32(raw.data() + common::compressed_length);
    header.length = codec::le32(raw.data() + common::length);
    header.name.assign(raw.begin() + short_header::name, raw.begin() + static_cast<std::ptrdiff_t>(length));
    header.size = length;
    return header;
}

tail tail_at(const formats::byte_source& bytes, std::uint64_t at) {
    if (at >= bytes.size()) return at == bytes.size() ? tail::end : tail::truncated;
    const std::vector<std::uint8_t> raw = formats::read_up_to(bytes, at, level3::min_size);
    if (raw.empty() || raw[short_header::length] == 0) return tail::end;
    const std::size_t shown = raw.size() > common::method ? std::min(raw.size() - common::method, common::method_size) : 0;
    if (shown == 0 || !is_method_name_start(raw.data() + common::method, shown)) {
        return formats::is_padded_end(bytes, at) ? tail::end : tail::broken;
    }
    if (raw.size() < common::size) return tail::truncated;
    // The header's whole length as its level gives it.
    std::uint64_t claimed = 0;
    switch (raw[common::level]) {
    case 0:
    case 1: claimed = short_header::checksum_from + raw[short_header::length]; break;
    case 2: claimed = codec::le16(raw.data()); break;
    case 3:
        if (raw.size() < level3::length + 4) return tail::truncated;
        claimed = codec::le32(raw.data() + level3::length);
        break;
    default: return tail::broken;
    }
    return claimed > bytes.size() - at ? tail::truncated : tail::broken;
}

}  // namespace lha
