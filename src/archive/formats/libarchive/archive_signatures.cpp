// The signatures of RAR 4, RAR 5, 7z and CAB archives, and the search for
// them in a self-extractor's stub.
#include "archive_signatures.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "checks.h"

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

// Where libarchive 3.6 looks into a self-extractor.
constexpr std::uint64_t rar_sfx_first = 0x10000;
constexpr std::uint64_t rar4_sfx_end = 128 * 1024;
constexpr std::uint64_t rar5_sfx_end = 512 * 1024;
constexpr std::uint64_t rar_sfx_step = 16;
constexpr std::uint64_t seven_zip_sfx_first = 0x27000;
constexpr std::uint64_t seven_zip_sfx_end = 0x60000;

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
    const std::uint32_t stored = static_cast<std::uint32_t>(data[seven_zip_start_crc_at]) |
                                 static_cast<std::uint32_t>(data[seven_zip_start_crc_at + 1]) << 8 |
                                 static_cast<std::uint32_t>(data[seven_zip_start_crc_at + 2]) << 16 |
                                 static_cast<std::uint32_t>(data[seven_zip_start_crc_at + 3]) << 24;
    return crc32_of_bytes(data + seven_zip_start_checked_at, seven_zip_start_checked_size) == stored;
}

// Where libarchive reads a RAR archive of one generation in a stub: it takes
// the first signature at a multiple of 16 bytes from the start of the file,
// but finds the file worth reading only when one lies from 64 KiB on.
std::optional<std::uint64_t> rar_in_stub(const std::vector<std::uint8_t>& head, libarchive_format format) {
    const bool rar5 = format == libarchive_format::rar5;
    const std::uint64_t end = rar5 ? rar5_sfx_end : rar4_sfx_end;
    std::optional<std::uint64_t> first;
    const std::size_t signature_size = rar5 ? rar5_signature.size() : rar4_signature.size();
    for (std::uint64_t at = 0; at < end && at + signature_size <= head.size(); at += rar_sfx_step) {
        const bool match = rar5 ? matches_at(head.data() + at, rar5_signature) : matches_at(head.data() + at, rar4_signature);
        if (!match) continue;
        if (!first) first = at;
        if (at >= rar_sfx_first) return first;
    }
    return std::nullopt;
}

archive_start find_rar_in_stub(const std::vector<std::uint8_t>& head) {
    const std::optional<std::uint64_t> rar5 = rar_in_stub(head, libarchive_format::rar5);
    const std::optional<std::uint64_t> rar4 = rar_in_stub(head, libarchive_format::rar4);
    if (rar5 && (!rar4 || *rar5 < *rar4)) return {libarchive_format::rar5, *rar5};
    if (rar4) return {libarchive_format::rar4, *rar4};
    return {};
}

archive_start find_seven_zip_in_stub(const byte_source& bytes) {
    const std::vector<std::uint8_t> span = read_span(bytes, seven_zip_sfx_first, seven_zip_sfx_end + seven_zip_start_header_size);
    for (std::size_t at = 0; at + seven_zip_start_header_size <= span.size() && seven_zip_sfx_first + at < seven_zip_sfx_end; ++at) {
        if (span[at] == seven_zip_signature[0] && is_seven_zip_start(span.data() + at)) {
            return {libarchive_format::seven_zip, seven_zip_sfx_first + at};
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
    head = read_span(bytes, 0, rar5_sfx_end + rar5_signature.size());
    if (archive_start rar = find_rar_in_stub(head); rar.format != libarchive_format::none) return rar;
    return find_seven_zip_in_stub(bytes);
}
