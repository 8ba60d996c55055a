// Reading ARJ's basic headers and looking for the main one.
#include "arj_header.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "byte_order.h"
#include "crc.h"
#include "program_stub.h"

namespace arj {
namespace {

using namespace format;

// Whether a basic header of `size` bytes can be one: room for its fixed fields and two strings.
bool sound_size(std::size_t size) { return size >= basic_header::min_first_header_size + 2 && size <= max_basic_header_size; }

// The basic header at `basic` (its size bytes, then its CRC) holds its CRC.
bool crc_holds(const std::uint8_t* basic, std::size_t size) {
    return codec::crc32_of(basic, size) == codec::le32(basic + size);
}

// The fields of a basic header of `size` bytes; false when its first part or its name does not fit.
bool parse_fields(const std::uint8_t* basic, std::size_t size, header& out) {
    const std::size_t first = basic[basic_header::first_header_size];
    if (first < basic_header::min_first_header_size || first >= size) return false;
    out.flags = basic[basic_header::flags];
    out.method = basic[basic_header::method];
    out.file_type = basic[basic_header::file_type];
    out.compressed_size = codec::le32(basic + basic_header::compressed_size);
    out.original_size = codec::le32(basic + basic_header::original_size);
    out.file_crc = codec::le32(basic + basic_header::file_crc);
    const std::uint8_t* name = basic + first;
    const void* end = std::memchr(name, 0, size - first);
    if (end == nullptr) return false;
    out.name.assign(reinterpret_cast<const char*>(name), static_cast<const std::uint8_t*>(end) - name);
    return true;
}

// Skips the extended headers from `offset` (each a size, its bytes and a
// CRC, a size of 0 after the last); where they end, or nothing when the
// bytes end first.
std::optional<std::uint64_t> skip_extended_headers(const formats::byte_source& archive, std::uint64_t offset) {
    for (;;) {
        std::uint8_t size_bytes[extended::size_field];
        if (!archive.read_at(offset, size_bytes, sizeof size_bytes)) return std::nullopt;
        offset += sizeof size_bytes;
        const std::uint16_t size = codec::le16(size_bytes);
        if (size == 0) return offset;
        offset += size + crc_size;
        if (offset > archive.size()) return std::nullopt;
    }
}

bool is_main_header(const std::uint8_t* at, std::size_t available) {
    if (available < header_prefix::size || at[0] != header_id_first || at[1] != header_id_second) return false;
    const std::size_t size = codec::le16(at + header_prefix::basic_size);
    if (!sound_size(size) || available - header_prefix::size < size + crc_size) return false;
    const std::uint8_t* basic = at + header_prefix::size;
    return basic[basic_header::file_type] == type_main && basic[basic_header::first_header_size] >= basic_header::min_first_header_size &&
           crc_holds(basic, size);
}

}  // namespace

header_read read_header(const formats::byte_source& archive, std::uint64_t offset) {
    header_read result;
    result.fields.offset = offset;
    std::uint8_t prefix[header_prefix::size] = {};
    const std::uint64_t left = archive.size() - std::min(offset, archive.size());
    const std::size_t shown = static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof prefix));
    if (offset > archive.size() || !archive.read_at(offset, prefix, shown)) {
        result.status = header_status::truncated;
        return result;
    }
    // A header opens with its id: the file's end, or bytes that do not open so, are no header.
    const bool opens_as_header = shown > 0 && prefix[0] == header_id_first && (shown == 1 || prefix[1] == header_id_second);
    if (!opens_as_header) {
        result.status = header_status::no_header;
        return result;
    }
    if (shown < sizeof prefix) {
        result.status = header_status::truncated;
        return result;
    }
    const std::size_t size = codec::le16(prefix + header_prefix::basic_size);
    if (size == 0) {
        result.status = header_status::end_of_archive;
        return result;
    }
    if (!sound_size(size)) return result;
    std::uint8_t basic[max_basic_header_size + crc_size];
    if (!archive.read_at(offset + header_prefix::size, basic, size + crc_size)) {
        result.status = header_status::truncated;
        return result;
    }
    if (!parse_fields(basic, size, result.fields)) return result;
    if (!crc_holds(basic, size)) {
        result.status = header_status::bad_crc;
        return result;
    }
    std::optional<std::uint64_t> data = skip_extended_headers(archive, offset + header_prefix::size + size + crc_size);
    if (!data) {
        result.status = header_status::truncated;
        return result;
    }
    result.fields.data_offset = *data;
    result.status = header_status::intact;
    return result;
}

std::optional<std::uint64_t> find_main_header(const formats::byte_source& archive) {
    const std::uint64_t longest_header = header_prefix::size + max_basic_header_size + crc_size;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(archive.size(), longest_header)));
    if (!archive.read_at(0, bytes.data(), bytes.size())) return std::nullopt;
    if (is_main_header(bytes.data(), bytes.size())) return 0;
    if (!formats::opens_as_program(archive)) return std::nullopt;

    bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(archive.size(), sfx_search_limit + longest_header)));
    if (!archive.read_at(0, bytes.data(), bytes.size())) return std::nullopt;
    const std::size_t last = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), sfx_search_limit));
    for (std::size_t at = 1; at < last; ++at) {
        const void* found = std::memchr(bytes.data() + at, header_id_first, last - at);
        if (found == nullptr) break;
        at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes.data());
        if (is_main_header(bytes.data() + at, bytes.size() - at)) return at;
    }
    return std::nullopt;
}

}  // namespace arj
