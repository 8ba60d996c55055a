// The format of an archive from its bytes, and the other formats' readers
// chosen by it. Adding a format: its folder in formats/ and its line below.
#include "archive_formats.h"

#include "arc_reader.h"
#include "archive_operations.h"
#include "arj_reader.h"
#include "cab_reader.h"
#include "file_source.h"
#include "lha_reader.h"
#include "rar_reader.h"
#include "seven_zip_reader.h"
#include "zip_reader.h"
#include "zoo_reader.h"

namespace {

using formats::archive_search;
using formats::format_reader;

// The readers, in the order they are asked: first each at offset 0, then,
// unless a ZIP end record makes the file a ZIP archive, each anywhere it
// finds an archive of its format (past a self-extractor's stub).
constexpr format_reader readers[] = {
    {"ARJ", arj::is_arj_archive, arj::read_arj_description},
    {"RAR", rar::is_rar_archive, rar::read_rar_description},
    {"7z", seven_zip::is_seven_zip_archive, seven_zip::read_seven_zip_description},
    {"LHA", lha::is_lha_archive, lha::read_lha_description},
    {"CAB", cab::is_cab_archive, cab::read_cab_description},
    {"ZOO", zoo::is_zoo_archive, zoo::read_zoo_description},
    {"ARC", arc::is_arc_archive, arc::read_arc_description},
};

constexpr const char* zip_name = "ZIP";
constexpr std::size_t head_size = 8;

// A ZIP archive by its end record, wherever its members start (after a
// self-extractor's stub, or bytes put in front).
bool has_zip_end_record(const input_file& file) {
    zip::archive_bytes zip(file);
    const zip::archive_reading reading = zip::read_zip_archive(zip);
    return reading.archive || reading.reason != zip::not_an_archive;
}

const format_reader* first_found(const formats::byte_source& bytes, archive_search search) {
    for (const format_reader& reader : readers) {
        if (reader.is_archive(bytes, search)) return &reader;
    }
    return nullptr;
}

}  // namespace

const format_reader* format_of(const input_file& file, const formats::byte_source& bytes) {
    std::uint8_t head[head_size] = {};
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof head, bytes.size()));
    // The head straight from the file: a ZIP archive, the most of an area, costs a read of 8 bytes.
    if (file.read_at(0, head, length) || zip::begins_with_signature(head, length)) return nullptr;
    if (const format_reader* at_start = first_found(bytes, archive_search::at_start)) return at_start;
    if (has_zip_end_record(file)) return nullptr;
    return first_found(bytes, archive_search::anywhere);
}

std::optional<std::string> archive_format_of_file(const std::string& path) {
    input_file file;
    if (file.open(path)) return std::nullopt;
    const file_source bytes(file);
    if (const format_reader* reader = format_of(file, bytes)) return reader->name;
    // A ZIP archive by a signature at its start, or by an end record (a damaged one's too).
    std::uint8_t head[4] = {};
    const bool signed_as_zip =
        file.size() >= sizeof head && !file.read_at(0, head, sizeof head) && zip::begins_with_signature(head, sizeof head);
    if (signed_as_zip || has_zip_end_record(file)) return zip_name;
    return std::nullopt;
}
