// The reading loop: lhasa reads the headers in turn (we read the level 0
// ones without a CRC-16 that it refuses); the member's compressed bytes go
// to an lhasa decoder of its method, and the output's length and CRC-16 are
// checked against its header.
#include "lha_members.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "crc.h"
#include "lha_headers.h"
#include "lha_input.h"

namespace lha {
namespace {

using formats::lookup_status;
using formats::lookup_with_status;
using formats::walk_damaged;
using formats::walk_end;
using formats::walk_ended;
using formats::walk_step;

constexpr std::size_t read_chunk = 16 * 1024;
constexpr std::size_t method_size = format::common::method_size;

// lhasa reads the header (with a level 1 header's extended headers) as
// `raw_data`, and the data follows it. It splits the stored path at its
// last separator ('\' and 0xFF become '/'): a member at the root has none.
member from_lhasa(const LHAFileHeader& header, std::uint64_t header_start) {
    member entry;
    std::memcpy(entry.method, header.compress_method, method_size);
    entry.compressed_length = header.compressed_length;
    entry.length = header.length;
    entry.crc = header.crc;
    entry.directory = std::strcmp(header.compress_method, format::directory_method) == 0;
    if (header.path != nullptr) entry.path = header.path;
    if (header.filename != nullptr) entry.filename = header.filename;
    entry.data_start = header_start + header.raw_data_len;
    entry.next_header = entry.data_start + header.compressed_length;
    return entry;
}

member from_crc_less(const crc_less_header& header, std::uint64_t header_start) {
    member entry;
    std::memcpy(entry.method, header.method, method_size);
    entry.compressed_length = header.compressed_length;
    entry.length = header.length;
    entry.directory = std::strcmp(header.method, format::directory_method) == 0;
    std::string name = header.name;
    std::replace_if(name.begin(), name.end(), [](char c) { return c == '\\' || c == '\xFF'; }, '/');
    const std::size_t last = name.rfind('/');
    if (last != std::string::npos) entry.path = name.substr(0, last + 1);
    entry.filename = name.substr(last == std::string::npos ? 0 : last + 1);
    entry.data_start = header_start + header.size;
    entry.next_header = entry.data_start + header.compressed_length;
    return entry;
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

}  // namespace

formats::description_lookup read_member(const formats::byte_source& bytes, const member& header, std::size_t bound) {
    if (header.length > bound) return lookup_with_status(lookup_status::unreadable, formats::member_too_large_text);
    char method[method_size + 1] = {};
    std::memcpy(method, header.method, method_size);
    LHADecoderType* type = lha_decoder_for_name(method);
    if (type == nullptr) return lookup_with_status(lookup_status::unreadable, formats::method_not_supported(printable_method(method)));
    compressed_feed feed(bytes, header.data_start, header.compressed_length);
    std::unique_ptr<LHADecoder, decoder_deleter> decoder(lha_decoder_new(type, compressed_feed::read, &feed, header.length));
    if (!decoder) return lookup_with_status(lookup_status::unreadable, formats::member_damaged_text);
    byte_vector text;
    std::uint8_t chunk[read_chunk];
    for (;;) {
        const std::size_t wanted = std::min(sizeof chunk, bound + 1 - text.size());
        const std::size_t got = lha_decoder_read(decoder.get(), chunk, wanted);
        if (got == 0) break;
        text.insert(text.end(), chunk, chunk + got);
        if (text.size() > bound) return lookup_with_status(lookup_status::unreadable, formats::member_too_large_text);
    }
    if (text.size() != header.length) return lookup_with_status(lookup_status::unreadable, formats::member_damaged_text);
    if (header.crc && codec::crc16_of(text.data(), text.size()) != *header.crc) {
        return lookup_with_status(lookup_status::unreadable, formats::member_damaged_crc_text);
    }
    return formats::found_lookup(std::move(text));
}

// Where lhasa reads no header, a level 0 one without its CRC-16 is read
// here, and lhasa starts again after it.
formats::walk_result walk_members(const formats::byte_source& bytes, std::uint64_t start,
                                  const formats::member_visitor<member>& visit) {
    std::optional<input_stream> input;
    std::uint64_t header_start = start;
    for (;;) {
        if (!input) {
            input.emplace(bytes, header_start);
            if (input->reader() == nullptr) return walk_damaged(formats::out_of_memory_text);
        }
        member entry;
        if (const LHAFileHeader* header = lha_reader_next_file(input->reader())) {
            entry = from_lhasa(*header, header_start);
        } else if (const std::optional<crc_less_header> crc_less = read_crc_less_level0_header(bytes, header_start)) {
            entry = from_crc_less(*crc_less, header_start);
            input.reset();
        } else {
            switch (tail_at(bytes, header_start)) {
            case tail::end: return walk_ended(walk_end::complete);
            case tail::truncated: return walk_damaged(formats::archive_truncated_text);
            case tail::broken: return walk_damaged(formats::bad_header_text);
            }
        }
        header_start = entry.next_header;
        if (visit(entry) == walk_step::stop) return walk_ended(walk_end::stopped);
    }
}

}  // namespace lha
