// Reading member headers from the archive's bytes.
#include "arc_header.h"

#include <array>

#include "byte_order.h"

namespace arc {
namespace {

namespace method = format::method;
namespace layout = format::header;

bool is_known_method(int number) {
    return (number >= method::old_stored && number <= method::last_file_method) ||
           (number >= method::first_information && number <= method::last_information) ||
           number == method::subdirectory;
}

// A name ARC could have stored: no control character, not opening with a space.
bool is_plausible_name(const std::string& name) {
    if (name.empty() || name[0] == ' ') return false;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

}  // namespace

bool header::is_file() const { return method < method::first_information || method > method::subdirectory; }

header_read read_header(const formats::byte_source& archive, std::uint64_t offset) {
    header_read read;
    std::array<std::uint8_t, layout::size> bytes{};
    if (!archive.read_at(offset, bytes.data(), layout::end_size)) {
        read.outcome = header_outcome::truncated;
        return read;
    }
    if (bytes[layout::marker] != layout::marker_byte) return read;
    const int number = bytes[layout::method];
    if (number == method::end_of_archive) {
        read.outcome = header_outcome::end_of_archive;
        return read;
    }
    if ((number & method::spark_flag) != 0 || number == method::end_of_subdirectory) return read;

    header& fields = read.fields;
    fields.method = number;
    fields.size = number == method::old_stored ? layout::old_size : layout::size;
    if (!archive.read_at(offset, bytes.data(), fields.size)) {
        read.outcome = header_outcome::truncated;
        return read;
    }
    const auto* name = reinterpret_cast<const char*>(bytes.data() + layout::name);
    std::size_t name_length = 0;
    while (name_length < layout::name_size && name[name_length] != '\0') ++name_length;
    fields.name.assign(name, name_length);
    fields.name_terminated = name_length < layout::name_size;
    fields.stored_size = codec::le32(bytes.data() + layout::stored_size);
    fields.crc = codec::le16(bytes.data() + layout::crc);
    fields.original_size = number == method::old_stored ? fields.stored_size : codec::le32(bytes.data() + layout::original_size);
    read.outcome = header_outcome::member;
    return read;
}

bool looks_like_first_header(const header& fields) {
    return is_known_method(fields.method) && fields.name_terminated && is_plausible_name(fields.name);
}

bool opens_a_header(const header_read& read) {
    if (read.outcome != header_outcome::member && read.outcome != header_outcome::truncated) return false;
    const int number = read.fields.method;
    if (number == layout::marker_byte || !is_known_method(number)) return false;
    return read.outcome == header_outcome::truncated || read.fields.name_terminated;
}

}  // namespace arc
