// The reading loop: lhasa reads the headers in turn (we read the level 0
// ones without a CRC-16 that it refuses); the member's compressed bytes go
// to an lhasa decoder of its method, and the output's length and CRC-16 are
// checked against its header.
#include "lha_description.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "crc.h"
#include "lha_headers.h"
#include "lha_input.h"

namespace {

constexpr std::size_t read_chunk = 16 * 1024;
constexpr const char* directory_method = "-lhd-";
constexpr std::size_t method_size = 5;

// What the reading takes of a member's header, from lhasa's reading of it
// or from our own of a level 0 header without its CRC-16, and where the
// member's data is.
struct member_header {
    char method[method_size + 1] = {};
    std::uint64_t compressed_length = 0;
    std::uint64_t length = 0;
    std::optional<std::uint16_t> crc;  // none in a header without the field
    bool directory = false;
    std::string path;  // the directories, '/' after each; empty at the root
    std::string filename;
    std::optional<lha_dos_stamp> dos_stamp;  // levels 0 and 1
    std::int64_t unix_time = 0;               // levels 2 and 3
    std::uint64_t data_start = 0;
    std::uint64_t next_header = 0;
};

// lhasa reads the header (with a level 1 header's extended headers) as
// `raw_data`, and the data follows it. It splits the stored path at its
// last separator ('\' and 0xFF become '/'): a member at the root has none.
member_header from_lhasa(const LHAFileHeader& header, std::uint64_t header_start) {
    member_header member;
    std::memcpy(member.method, header.compress_method, method_size);
    member.compressed_length = header.compressed_length;
    member.length = header.length;
    member.crc = header.crc;
    member.directory = std::strcmp(header.compress_method, directory_method) == 0;
    if (header.path != nullptr) member.path = header.path;
    if (header.filename != nullptr) member.filename = header.filename;
    member.dos_stamp = lha_header_dos_stamp(header.raw_data, header.raw_data_len);
    member.unix_time = header.timestamp;
    member.data_start = header_start + header.raw_data_len;
    member.next_header = member.data_start + header.compressed_length;
    return member;
}

member_header from_crc_less(const lha_crc_less_header& header, std::uint64_t header_start) {
    member_header member;
    std::memcpy(member.method, header.method, method_size);
    member.compressed_length = header.compressed_length;
    member.length = header.length;
    member.directory = std::strcmp(header.method, directory_method) == 0;
    std::string name = header.name;
    std::replace_if(name.begin(), name.end(), [](char c) { return c == '\\' || c == '\xFF'; }, '/');
    const std::size_t last = name.rfind('/');
    if (last != std::string::npos) member.path = name.substr(0, last + 1);
    member.filename = name.substr(last == std::string::npos ? 0 : last + 1);
    member.dos_stamp = header.stamp;
    member.data_start = header_start + header.size;
    member.next_header = member.data_start + header.compressed_length;
    return member;
}

bool is_description_header(const member_header& header) {
    return !header.directory && header.path.empty() && is_description_name(header.filename);
}

std::string printable_method(const char* method) {
    std::string text(method, std::find(method, method + method_size, '\0'));
    for (char& c : text) {
        if (c < ' ' || c > '~') c = '?';
    }
    return text;
}

struct decoder_deleter {
    void operator()(LHADecoder* decoder) const { lha_decoder_free(decoder); }
};

void set_time(description_lookup& lookup, const member_header& header, unix_to_local_dos_time to_local) {
    if (header.dos_stamp) {
        lookup.dos_date = header.dos_stamp->date;
        lookup.dos_time = header.dos_stamp->time;
    } else if (to_local != nullptr && !to_local(header.unix_time, lookup.dos_date, lookup.dos_time)) {
        lookup.dos_date = lookup.dos_time = 0;
    }
}

// Decodes the member at most `bound` bytes and one more, and checks it.
description_lookup read_member(const byte_source& bytes, const member_header& header, std::size_t bound,
                               unix_to_local_dos_time to_local) {
    if (header.length > bound) return lookup_with_status(lookup_status::unreadable, "too large");
    char method[method_size + 1] = {};
    std::memcpy(method, header.method, method_size);
    LHADecoderType* type = lha_decoder_for_name(method);
    if (type == nullptr) return lookup_with_status(lookup_status::unreadable, "method " + printable_method(method) + " not supported");
    compressed_feed feed(bytes, header.data_start, header.compressed_length);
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
    if (header.crc && codec::crc16_of(lookup.text.data(), lookup.text.size()) != *header.crc) {
        return lookup_with_status(lookup_status::unreadable, "damaged (CRC)");
    }
    set_time(lookup, header, to_local);
    return lookup;
}

// Calls `visit(header)` for each member in order until it returns true; the
// headers' end: whether they ended (at the end of the file, the end mark,
// or bytes that open no header: see lha_tail_at), or how they broke. Where
// lhasa reads no header, a level 0 one without its CRC-16 is read here,
// and lhasa starts again after it.
template <typename visitor>
std::optional<std::string> walk_members(const byte_source& bytes, std::uint64_t start, visitor visit) {
    std::optional<lha_input> input;
    std::uint64_t header_start = start;
    for (;;) {
        if (!input) {
            input.emplace(bytes, header_start);
            if (input->reader() == nullptr) return std::string("out of memory");
        }
        member_header member;
        if (const LHAFileHeader* header = lha_reader_next_file(input->reader())) {
            member = from_lhasa(*header, header_start);
        } else if (const std::optional<lha_crc_less_header> crc_less = read_crc_less_level0_header(bytes, header_start)) {
            member = from_crc_less(*crc_less, header_start);
            input.reset();
        } else {
            switch (lha_tail_at(bytes, header_start)) {
            case lha_tail::end: return std::nullopt;
            case lha_tail::truncated: return std::string("truncated");
            case lha_tail::broken: return std::string("bad header");
            }
        }
        header_start = member.next_header;
        if (visit(member)) return std::nullopt;
    }
}

}  // namespace

bool is_lha_archive(const byte_source& bytes) { return find_lha_start(bytes).has_value(); }

description_lookup read_lha_description(const byte_source& bytes, unix_to_local_dos_time to_local) {
    const std::optional<std::uint64_t> start = find_lha_start(bytes);
    if (!start) return lookup_with_status(lookup_status::absent);
    std::optional<description_lookup> found;
    const std::optional<std::string> broken = walk_members(bytes, *start, [&](const member_header& header) {
        if (!is_description_header(header)) return false;
        found = read_member(bytes, header, max_description_size, to_local);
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
    const std::optional<std::string> broken = walk_members(bytes, *start, [&](const member_header& header) {
        if (header.directory) return false;
        decoding.members.push_back({header.path + header.filename, read_member(bytes, header, bound, nullptr)});
        return false;
    });
    decoding.complete = !broken;
    if (broken) decoding.reason = *broken;
    return decoding;
}
