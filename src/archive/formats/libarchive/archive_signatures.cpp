// The signatures of RAR 4, RAR 5, 7z and CAB archives, and the search for
// them in a self-extractor's stub.
#include "archive_signatures.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "byte_order.h"
#include "cab_format.h"
#include "crc.h"
#include "program_stub.h"
#include "rar_format.h"
#include "rar_headers.h"
#include "seven_zip_format.h"

namespace libarchive_glue {
namespace {

namespace start_header = seven_zip::format::start_header;
constexpr auto& rar4_signature = rar::format::rar4::signature;
constexpr auto& rar5_signature = rar::format::rar5::signature;
constexpr auto& seven_zip_signature = seven_zip::format::signature;
constexpr auto& cab_signature = cab::format::signature;

template <std::size_t n>
bool matches_at(const std::uint8_t* data, const std::array<std::uint8_t, n>& signature) {
    return std::memcmp(data, signature.data(), n) == 0;
}

bool is_seven_zip_start(const std::uint8_t* data) {
    if (!matches_at(data, seven_zip_signature)) return false;
    return codec::crc32_of(data + start_header::checked, start_header::checked_size) == codec::le32(data + start_header::crc);
}

// The first signature within the search that opens an archive of its format.
archive_start find_in_stub(const formats::byte_source& bytes) {
    const std::vector<std::uint8_t> head = formats::read_up_to(bytes, 0, sfx_search_size + start_header::size);
    const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(head.size(), sfx_search_size));
    for (std::size_t at = 1; at < end; ++at) {
        const std::uint8_t* here = head.data() + at;
        const std::size_t left = head.size() - at;
        if (*here == rar4_signature[0] && left >= rar5_signature.size() && matches_at(here, rar5_signature) &&
            rar::opens_rar_archive(bytes, at, rar::generation::rar5)) {
            return {library_format::rar5, at};
        }
        if (*here == rar4_signature[0] && left >= rar4_signature.size() && matches_at(here, rar4_signature) &&
            rar::opens_rar_archive(bytes, at, rar::generation::rar4)) {
            return {library_format::rar4, at};
        }
        if (*here == seven_zip_signature[0] && left >= start_header::size && is_seven_zip_start(here)) {
            return {library_format::seven_zip, at};
        }
    }
    return {};
}

}  // namespace

archive_start find_archive_start(const formats::byte_source& bytes, bool past_stub) {
    std::vector<std::uint8_t> head = formats::read_up_to(bytes, 0, rar5_signature.size());
    if (head.size() >= rar5_signature.size() && matches_at(head.data(), rar5_signature)) return {library_format::rar5, 0};
    if (head.size() >= rar4_signature.size() && matches_at(head.data(), rar4_signature)) return {library_format::rar4, 0};
    if (head.size() >= seven_zip_signature.size() && matches_at(head.data(), seven_zip_signature)) {
        return {library_format::seven_zip, 0};
    }
    if (head.size() >= cab_signature.size() && matches_at(head.data(), cab_signature)) return {library_format::cab, 0};
    if (!past_stub || !formats::opens_as_program(bytes)) return {};
    return find_in_stub(bytes);
}

bool is_rar(library_format format) { return format == library_format::rar4 || format == library_format::rar5; }

}  // namespace libarchive_glue
