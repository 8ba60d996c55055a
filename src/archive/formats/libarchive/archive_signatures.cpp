// The signatures of RAR 4, RAR 5, 7z and CAB archives, and the search for
// them in a self-extractor's stub.
#include "archive_signatures.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "byte_order.h"
#include "crc.h"
#include "rar_headers.h"

namespace {

constexpr std::array<std::uint8_t, 7> rar4_signature{'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
constexpr std::array<std::uint8_t, 8> rar5_signature{'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};
constexpr std::array<std::uint8_t, 6> seven_zip_signature{'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
constexpr std::array<std::uint8_t, 8> cab_signature{'M', 'S', 'C', 'F', 0, 0, 0, 0};

// The 7z start header: signature (6), version (2), CRC of the next 20 bytes (4),
// next header offset (8), size (8) and CRC (4).
constexpr std::size_t seven_zip_start_header_size = 32;
constexpr std::size_t seven_zip_start_crc_at = 8;
constexpr std::size_t seven_zip_start_checked_at = 12;
constexpr std::size_t seven_zip_start_checked_size = 20;

template <std::size_t n>
bool matches_at(const std::uint8_t* data, const std::array<std::uint8_t, n>& signature) {
    return std::memcmp(data, signature.data(), n) == 0;
}

// The first bytes of the file, or all of it when it is shorter.
std::vector<std::uint8_t> read_span(const byte_source& bytes, std::uint64_t from, std::uint64_t end) {
    end = std::min(end, bytes.size());
    if (from >= end) return {};
    std::vector<std::uint8_t> span(static_cast<std::size_t>(end - from));
    if (!bytes.read_at(from, span.data(), span.size())) return {};
    return span;
}

bool is_executable_stub(const std::vector<std::uint8_t>& head) {
    if (head.size() >= 2 && head[0] == 'M' && head[1] == 'Z') return true;
    return head.size() >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
}

bool is_seven_zip_start(const std::uint8_t* data) {
    if (!matches_at(data, seven_zip_signature)) return false;
    return codec::crc32_of(data + seven_zip_start_checked_at, seven_zip_start_checked_size) ==
           codec::le32(data + seven_zip_start_crc_at);
}

// The first signature within the search that opens an archive of its format.
archive_start find_in_stub(const byte_source& bytes) {
    const std::vector<std::uint8_t> head = read_span(bytes, 0, libarchive_sfx_search_size + seven_zip_start_header_size);
    const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(head.size(), libarchive_sfx_search_size));
    for (std::size_t at = 1; at < end; ++at) {
        const std::uint8_t* here = head.data() + at;
        const std::size_t left = head.size() - at;
        if (*here == rar4_signature[0] && left >= rar5_signature.size() && matches_at(here, rar5_signature) &&
            opens_rar_archive(bytes, at, rar_generation::rar5)) {
            return {libarchive_format::rar5, at};
        }
        if (*here == rar4_signature[0] && left >= rar4_signature.size() && matches_at(here, rar4_signature) &&
            opens_rar_archive(bytes, at, rar_generation::rar4)) {
            return {libarchive_format::rar4, at};
        }
        if (*here == seven_zip_signature[0] && left >= seven_zip_start_header_size && is_seven_zip_start(here)) {
            return {libarchive_format::seven_zip, at};
        }
    }
    return {};
}

}  // namespace

archive_start find_libarchive_format(const byte_source& bytes) {
    std::vector<std::uint8_t> head = read_span(bytes, 0, rar5_signature.size());
    if (head.size() >= rar5_signature.size() && matches_at(head.data(), rar5_signature)) return {libarchive_format::rar5, 0};
    if (head.size() >= rar4_signature.size() && matches_at(head.data(), rar4_signature)) return {libarchive_format::rar4, 0};
    if (head.size() >= seven_zip_signature.size() && matches_at(head.data(), seven_zip_signature)) return {libarchive_format::seven_zip, 0};
    if (head.size() >= cab_signature.size() && matches_at(head.data(), cab_signature)) return {libarchive_format::cab, 0};
    if (!is_executable_stub(head)) return {};
    return find_in_stub(bytes);
}
