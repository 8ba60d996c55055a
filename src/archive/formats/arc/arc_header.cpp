// Reading member headers from the archive's bytes.
#include "arc_header.h"

#include <array>

#include "byte_order.h"

namespace {

bool is_known_method(int method) {
    return (method >= arc_method::old_stored && method <= arc_method::last_file_method) ||
           (method >= arc_method::first_information && method <= arc_method::last_information) ||
           method == arc_method::subdirectory;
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

bool arc_header::is_file() const {
    return method < arc_method::first_information || method > arc_method::subdirectory;
}

header_read read_arc_header(const byte_source& archive, std::uint64_t offset) {
    header_read read;
    std::array<std::uint8_t, arc_layout::header_size> bytes{};
    if (!archive.read_at(offset, bytes.data(), arc_layout::end_size)) {
        read.outcome = header_outcome::truncated;
        return read;
    }
    if (bytes[arc_layout::marker] != arc_layout::marker_byte) return read;
    const int method = bytes[arc_layout::method];
    if (method == arc_method::end_of_archive) {
        read.outcome = header_outcome::end_of_archive;
        return read;
    }
    if ((method & arc_method::spark_flag) != 0 || method == arc_method::end_of_subdirectory) return read;

    arc_header& header = read.header;
    header.method = method;
    header.size = method == arc_method::old_stored ? arc_layout::old_header_size : arc_layout::header_size;
    if (!archive.read_at(offset, bytes.data(), header.size)) {
        read.outcome = header_outcome::truncated;
        return read;
    }
    const auto* name = reinterpret_cast<const char*>(bytes.data() + arc_layout::name);
    std::size_t name_length = 0;
    while (name_length < arc_layout::name_size && name[name_length] != '\0') ++name_length;
    header.name.assign(name, name_length);
    header.name_terminated = name_length < arc_layout::name_size;
    header.stored_size = codec::le32(bytes.data() + arc_layout::stored_size);
    header.dos_date = codec::le16(bytes.data() + arc_layout::date);
    header.dos_time = codec::le16(bytes.data() + arc_layout::time);
    header.crc = codec::le16(bytes.data() + arc_layout::crc);
    header.original_size = method == arc_method::old_stored ? header.stored_size
                                                             : codec::le32(bytes.data() + arc_layout::original_size);
    read.outcome = header_outcome::member;
    return read;
}

bool looks_like_first_header(const arc_header& header) {
    return is_known_method(header.method) && header.name_terminated && is_plausible_name(header.name);
}

bool opens_a_header(const header_read& read) {
    if (read.outcome != header_outcome::member && read.outcome != header_outcome::truncated) return false;
    const int method = read.header.method;
    if (method == arc_layout::marker_byte || !is_known_method(method)) return false;
    return read.outcome == header_outcome::truncated || read.header.name_terminated;
}
