// The reading loop: lhasa reads the headers in turn; the member's
// compressed bytes go to an lhasa decoder of its method, and the output's
// length and CRC-16 are checked against its header.
#include "lha_description.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "checks.h"
#include "lha_headers.h"
#include "lha_input.h"

namespace {

constexpr std::size_t read_chunk = 16 * 1024;
constexpr const char* directory_method = "-lhd-";
constexpr std::size_t method_size = 5;

bool is_directory(const LHAFileHeader& header) { return std::strcmp(header.compress_method, directory_method) == 0; }

// lhasa splits the stored path at its last separator ('\' and 0xFF become
// '/'): a member at the root has no path at all.
bool is_description_header(const LHAFileHeader& header) {
    return !is_directory(header) && header.path == nullptr && header.filename != nullptr &&
           is_description_name(header.filename);
}

std::string printable_method(const char* method) {
    std::string text(method, std::find(method, method + method_size, '\0'));
    for (char& c : text) {
        if (c < ' ' || c > '~') c = '?';
    }
    return text;
}

// Where each member's data is: lhasa reads the header (with a level 1
// header's extended headers) as `raw_data`, and the data follows it.
struct member_place {
    std::uint64_t data_start = 0;
    std::uint64_t next_header = 0;
};

member_place place_of(const LHAFileHeader& header, std::uint64_t header_start) {
    const std::uint64_t data_start = header_start + header.raw_data_len;
    return {data_start, data_start + header.compressed_length};
}

// The archive ends where the next header would start: at the end of the
// file, or at the zero byte that ends the headers.
bool is_clean_end(const byte_source& bytes, std::uint64_t at) {
    if (at == bytes.size()) return true;
    std::uint8_t end_mark = 0xFF;
    return at < bytes.size() && bytes.read_at(at, &end_mark, 1) && end_mark == 0;
}

struct decoder_deleter {
    void operator()(LHADecoder* decoder) const { lha_decoder_free(decoder); }
};

void set_time(description_lookup& lookup, const LHAFileHeader& header, unix_to_local_dos_time to_local) {
    if (std::optional<lha_dos_stamp> stamp = lha_header_dos_stamp(header.raw_data, header.raw_data_len)) {
        lookup.dos_date = stamp->date;
        lookup.dos_time = stamp->time;
    } else if (to_local != nullptr && !to_local(header.timestamp, lookup.dos_date, lookup.dos_time)) {
        lookup.dos_date = lookup.dos_time = 0;
    }
}

// Decodes the member at most `bound` bytes and one more, and checks it.
description_lookup read_member(const byte_source& bytes, const LHAFileHeader& header, member_place place, std::size_t bound,
                               unix_to_local_dos_time to_local) {
    if (header.length > bound) return lookup_with_status(lookup_status::unreadable, "too large");
    char method[method_size + 1] = {};
    std::memcpy(method, header.compress_method, method_size);
    LHADecoderType* type = lha_decoder_for_name(method);
    if (type == nullptr) return lookup_with_status(lookup_status::unreadable, "method " + printable_method(method) + " not supported");
    compressed_feed feed(bytes, place.data_start, header.compressed_length);
    std::unique_ptr<LHADecoder, decoder_deleter> decoder(lha_decoder_new(type, compressed_feed::read, &feed, header.length));
    if (!decoder) return lookup_with_status(lookup_status::unreadable, "damaged");
    description_lookup lookup = lookup_with_status(lookup_status::found);
    std::uint8_t chunk[read_chunk];
    for (;;) {
        const std::size_t wanted = std::min(sizeof chunk, bound + 1 - lookup.text.size());
        const std::size_t got = lha_decoder_read(decoder.get(), chunk, wanted);
        if (got == 0) break;
        lookup.text.insert(lookup.text.end(), chunk, chunk + got);
        if (lookup.text.size() > bound) return lookup_with_status(lookup_status::unreadable, "too large");
    }
    if (lookup.text.size() != header.length) return lookup_with_status(lookup_status::unreadable, "damaged");
    if (crc16_of_bytes(lookup.text.data(), lookup.text.size()) != header.crc) {
        return lookup_with_status(lookup_status::unreadable, "damaged (CRC)");
    }
    set_time(lookup, header, to_local);
    return lookup;
}

// Calls `visit(header, place)` for each member in order until it returns
// true; the headers' end: whether they ended cleanly, or how they broke.
template <typename visitor>
std::optional<std::string> walk_members(const byte_source& bytes, std::uint64_t start, visitor visit) {
    lha_input input(bytes, start);
    if (input.reader() == nullptr) return std::string("out of memory");
    std::uint64_t header_start = start;
    for (;;) {
        LHAFileHeader* header = lha_reader_next_file(input.reader());
        if (header == nullptr) {
            if (is_clean_end(bytes, header_start)) return std::nullopt;
            return std::string(header_start > bytes.size() ? "truncated" : "bad header");
        }
        const member_place place = place_of(*header, header_start);
        header_start = place.next_header;
        if (visit(*header, place)) return std::nullopt;
    }
}

}  // namespace

bool is_lha_archive(const byte_source& bytes) { return find_lha_start(bytes).has_value(); }

description_lookup read_lha_description(const byte_source& bytes, unix_to_local_dos_time to_local) {
    const std::optional<std::uint64_t> start = find_lha_start(bytes);
    if (!start) return lookup_with_status(lookup_status::absent);
    std::optional<description_lookup> found;
    const std::optional<std::string> broken = walk_members(bytes, *start, [&](const LHAFileHeader& header, member_place place) {
        if (!is_description_header(header)) return false;
        found = read_member(bytes, header, place, max_description_size, to_local);
        return true;
    });
    if (found) return *found;
    if (broken) return lookup_with_status(lookup_status::archive_damaged, *broken);
    return lookup_with_status(lookup_status::absent);
}

lha_decoding decode_every_lha_member(const byte_source& bytes, std::size_t bound) {
    lha_decoding decoding;
    const std::optional<std::uint64_t> start = find_lha_start(bytes);
    if (!start) {
        decoding.reason = "not an LHA archive";
        return decoding;
    }
    const std::optional<std::string> broken = walk_members(bytes, *start, [&](const LHAFileHeader& header, member_place place) {
        if (is_directory(header)) return false;
        std::string name = header.path != nullptr ? header.path : "";
        name += header.filename != nullptr ? header.filename : "";
        decoding.members.push_back({name, read_member(bytes, header, place, bound, nullptr)});
        return false;
    });
    decoding.complete = !broken;
    if (broken) decoding.reason = *broken;
    return decoding;
}
