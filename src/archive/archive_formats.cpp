// The format of an archive from its bytes, and the other formats' readers chosen by it.
#include "archive_formats.h"

#include <cstring>

#include "arc_reader.h"
#include "archive_operations.h"
#include "arj_reader.h"
#include "file_source.h"
#include "lha_description.h"
#include "libarchive_description.h"
#include "zip_reader.h"
#include "zoo_reader.h"

namespace {

constexpr std::size_t head_size = 8;

bool begins_with(const std::uint8_t* head, std::size_t length, const char* magic, std::size_t magic_length) {
    return length >= magic_length && std::memcmp(head, magic, magic_length) == 0;
}

// A ZIP signature at the start: a local header, an empty archive's end
// record, or a spanning mark.
bool begins_as_zip(const std::uint8_t* head, std::size_t length) {
    return begins_with(head, length, "PK\x03\x04", 4) || begins_with(head, length, "PK\x05\x06", 4) ||
           begins_with(head, length, "PK\x07\x08", 4);
}

// A format whose header stands at offset 0, by its own signature first.
archive_format format_at_start(const std::uint8_t* head, std::size_t length, const byte_source& bytes) {
    if (begins_with(head, length, "Rar!\x1A\x07", 6) && is_rar_archive(bytes)) return archive_format::rar;
    if (begins_with(head, length, "7z\xBC\xAF\x27\x1C", 6) && is_7z_archive(bytes)) return archive_format::seven_zip;
    if (begins_with(head, length, "MSCF\0\0\0\0", 8) && is_cab_archive(bytes)) return archive_format::cab;
    if (begins_with(head, length, "\x60\xEA", 2) && is_arj_archive(bytes)) return archive_format::arj;
    if (length >= 7 && head[2] == '-' && head[6] == '-' && is_lha_archive(bytes)) return archive_format::lha;
    if (is_zoo_archive(bytes)) return archive_format::zoo;
    if (begins_with(head, length, "\x1A", 1) && is_arc_archive(bytes)) return archive_format::arc;
    return archive_format::zip_or_unknown;
}

// A ZIP archive by its end record, wherever its members start (after a
// self-extractor's stub, or bytes put in front).
bool has_zip_end_record(const input_file& file) {
    archive_bytes zip(file);
    const archive_reading reading = read_zip_archive(zip);
    return reading.archive || reading.reason != not_an_archive;
}

// A self-extractor of a format whose readers search past the stub.
archive_format format_past_stub(const byte_source& bytes) {
    if (is_arj_archive(bytes)) return archive_format::arj;
    if (is_rar_archive(bytes)) return archive_format::rar;
    if (is_7z_archive(bytes)) return archive_format::seven_zip;
    if (is_lha_archive(bytes)) return archive_format::lha;
    return archive_format::zip_or_unknown;
}

}  // namespace

const char* format_name(archive_format format) {
    switch (format) {
    case archive_format::arj: return "ARJ";
    case archive_format::lha: return "LHA";
    case archive_format::rar: return "RAR";
    case archive_format::seven_zip: return "7z";
    case archive_format::cab: return "CAB";
    case archive_format::zoo: return "ZOO";
    case archive_format::arc: return "ARC";
    case archive_format::zip_or_unknown: break;
    }
    return "ZIP";
}

archive_format format_of(const input_file& file, const byte_source& bytes) {
    std::uint8_t head[head_size] = {};
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(head_size, bytes.size()));
    // The head straight from the file: a ZIP archive, the most of an area, costs a read of 8 bytes.
    if (file.read_at(0, head, length) || begins_as_zip(head, length)) return archive_format::zip_or_unknown;
    const archive_format at_start = format_at_start(head, length, bytes);
    if (at_start != archive_format::zip_or_unknown || has_zip_end_record(file)) return at_start;
    return format_past_stub(bytes);
}

std::optional<std::string> archive_format_of_file(const std::string& path) {
    input_file file;
    if (file.open(path)) return std::nullopt;
    const file_source bytes(file);
    const archive_format format = format_of(file, bytes);
    if (format != archive_format::zip_or_unknown) return format_name(format);
    // A ZIP archive by a signature at its start, or by an end record (a damaged one's too).
    std::uint8_t head[4] = {};
    const bool signed_as_zip = file.size() >= sizeof head && !file.read_at(0, head, sizeof head) && begins_as_zip(head, sizeof head);
    if (signed_as_zip || has_zip_end_record(file)) return format_name(format);
    return std::nullopt;
}

description_lookup read_other_format_description(archive_format format, const byte_source& bytes) {
    switch (format) {
    case archive_format::arj: return read_arj_description(bytes);
    case archive_format::lha: return read_lha_description(bytes, nullptr);
    case archive_format::rar:
    case archive_format::seven_zip:
    case archive_format::cab: return read_libarchive_description(bytes, nullptr);
    case archive_format::zoo: return read_zoo_description(bytes);
    case archive_format::arc: return read_arc_description(bytes);
    case archive_format::zip_or_unknown: break;
    }
    return {};
}
