// Walks the member headers to the first FILE_ID.DIZ and reads that member.
// Information entries and subdirectories (ARC 6) are passed over: a
// subdirectory's members are not at the root.
#include "arc_reader.h"

#include <string>
#include <utility>

#include "arc_header.h"
#include "arc_methods.h"
#include "archive_end.h"
#include "crc.h"

namespace {

description_lookup unreadable(description_lookup lookup, std::string reason) {
    lookup.status = lookup_status::unreadable;
    lookup.reason = std::move(reason);
    return lookup;
}

description_lookup unsupported(description_lookup lookup, int method) {
    return unreadable(std::move(lookup), "method " + std::to_string(method) + " not supported");
}

description_lookup archive_damaged(const char* reason) {
    description_lookup lookup;
    lookup.status = lookup_status::archive_damaged;
    lookup.reason = reason;
    return lookup;
}

description_lookup read_member(const byte_source& archive, const arc_header& header, std::uint64_t data_offset) {
    description_lookup lookup;
    lookup.dos_date = header.dos_date;
    lookup.dos_time = header.dos_time;
    if (!is_decoded_method(header.method)) return unsupported(lookup, header.method);
    if (header.original_size > max_description_size || header.stored_size > max_description_size) {
        return unreadable(lookup, "too large");
    }
    byte_vector data(header.stored_size);
    if (!archive.read_at(data_offset, data.data(), data.size())) return unreadable(lookup, "damaged");
    std::optional<codec::decode_result> decoded =
        decode_arc_method(header.method, data.data(), data.size(), max_description_size, header.original_size);
    if (!decoded) return unsupported(lookup, header.method);
    if (decoded->status == codec::decode_status::too_large) return unreadable(lookup, "too large");
    if (decoded->status == codec::decode_status::damaged) return unreadable(lookup, "damaged");
    if (codec::crc16_of(decoded->bytes.data(), decoded->bytes.size()) != header.crc) {
        return unreadable(lookup, "damaged (CRC)");
    }
    if (decoded->bytes.size() != header.original_size) return unreadable(lookup, "damaged");
    lookup.status = lookup_status::found;
    lookup.text = std::move(decoded->bytes);
    return lookup;
}

}  // namespace

bool is_arc_archive(const byte_source& archive) {
    const header_read first = read_arc_header(archive, 0);
    return first.outcome == header_outcome::member && looks_like_first_header(first.header);
}

description_lookup read_arc_description(const byte_source& archive) {
    if (!is_arc_archive(archive)) return {};
    const std::uint64_t size = archive.size();
    std::uint64_t offset = 0;
    // Each header takes 25 bytes at least: the walk ends.
    for (;;) {
        // The file may end where a header would be: ARC ends the list there too.
        if (offset == size) return {};
        const header_read read = read_arc_header(archive, offset);
        if (read.outcome == header_outcome::end_of_archive) return {};
        // Without the end mark: padding after the last member is the archive's end too.
        if (!opens_a_header(read) && is_padded_end(archive, offset)) return {};
        if (read.outcome == header_outcome::truncated) return archive_damaged("truncated");
        if (read.outcome == header_outcome::not_a_header) return archive_damaged("damaged");
        const arc_header& header = read.header;
        const std::uint64_t data_offset = offset + header.size;
        if (header.is_file() && is_description_name(header.name)) return read_member(archive, header, data_offset);
        if (header.stored_size > size - data_offset) return archive_damaged("truncated");
        offset = data_offset + header.stored_size;
    }
}
