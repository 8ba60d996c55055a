// The cabinet header (CFHEADER), its folders (CFFOLDER), files (CFFILE) and
// data blocks (CFDATA), each block's checksum a running XOR of its bytes
// taken four at a time.
#include "cab_structure.h"

#include <algorithm>

#include "byte_order.h"
#include "cab_format.h"

namespace cab {
namespace {

using namespace format;
using formats::walk_damaged;
using formats::walk_end;
using formats::walk_ended;
using formats::walk_step;


struct reserve_sizes {
    std::uint64_t after_header = 0;  // where the folders start
    std::size_t per_folder = 0;
    std::size_t per_block = 0;
};

bool read(const formats::byte_source& bytes, std::uint64_t at, std::uint8_t* out, std::size_t length) {
    return at <= bytes.size() && length <= bytes.size() - at && bytes.read_at(at, out, length);
}

// A zero-terminated string at `at`, at most `file_entry::longest_name` bytes; `at` moves past it.
std::optional<std::string> read_string(const formats::byte_source& bytes, std::uint64_t& at) {
    std::string text;
    std::uint8_t c = 0;
    while (text.size() <= file_entry::longest_name && read(bytes, at++, &c, 1)) {
        if (c == 0) return text;
        text += static_cast<char>(c);
    }
    return std::nullopt;
}

std::optional<reserve_sizes> read_layout(const formats::byte_source& bytes, const std::uint8_t* header) {
    reserve_sizes layout;
    layout.after_header = cabinet_header::size;
    const std::uint16_t flags = static_cast<std::uint16_t>(codec::le16(header + cabinet_header::flags));
    if ((flags & cabinet_header::flag_reserve_present) != 0) {
        std::uint8_t sizes[cabinet_header::reserve_sizes_size];
        if (!read(bytes, cabinet_header::size, sizes, sizeof sizes)) return std::nullopt;
        layout.after_header += cabinet_header::reserve_sizes_size + codec::le16(sizes);
        layout.per_folder = sizes[2];
        layout.per_block = sizes[3];
    }
    // The names of the cabinets before and after this one.
    for (std::uint16_t flag : {cabinet_header::flag_previous_cabinet, cabinet_header::flag_next_cabinet}) {
        if ((flags & flag) == 0) continue;
        for (int name = 0; name < 2; ++name) {
            if (!read_string(bytes, layout.after_header)) return std::nullopt;
        }
    }
    return layout;
}

// The checksum of CFDATA: `seed`, then each group of four bytes XORed in as a
// little-endian word, the last one to three bytes as a big-endian number.
std::uint32_t block_checksum(const std::uint8_t* data, std::size_t length, std::uint32_t seed) {
    std::uint32_t sum = seed;
    std::size_t at = 0;
    for (; at + 4 <= length; at += 4) sum ^= codec::le32(data + at);
    std::uint32_t last = 0;
    for (; at < length; ++at) last = last << 8 | data[at];
    return sum ^ last;
}

}  // namespace

formats::walk_result walk_members(const formats::byte_source& bytes, const formats::member_visitor<member>& visit) {
    std::uint8_t header[cabinet_header::size];
    if (!read(bytes, 0, header, sizeof header)) return walk_damaged(formats::truncated_header_text);
    std::uint64_t at = codec::le32(header + cabinet_header::files_offset);
    const std::uint32_t count = codec::le16(header + cabinet_header::file_count);
    for (std::uint32_t index = 0; index < count; ++index) {
        std::uint8_t entry[file_entry::size];
        if (!read(bytes, at, entry, sizeof entry)) return walk_damaged(formats::truncated_file_list_text);
        at += file_entry::size;
        const std::optional<std::string> name = read_string(bytes, at);
        if (!name) return walk_damaged(formats::bad_file_name_text);
        const member file{index, *name, codec::le32(entry + file_entry::file_size), codec::le32(entry + file_entry::folder_offset),
                          codec::le16(entry + file_entry::folder)};
        if (visit(file) == walk_step::stop) return walk_ended(walk_end::stopped);
    }
    return walk_ended(walk_end::complete);
}

std::string check_member_blocks(const formats::byte_source& bytes, const member& entry) {
    std::uint8_t header[cabinet_header::size];
    if (!read(bytes, 0, header, sizeof header)) return formats::member_damaged_text;
    if (entry.folder >= file_entry::first_continued_folder) return formats::member_split_text;
    if (entry.folder >= codec::le16(header + cabinet_header::folder_count)) return formats::member_damaged_text;
    const std::optional<reserve_sizes> layout = read_layout(bytes, header);
    if (!layout) return formats::member_damaged_text;
    std::uint8_t folder[folder_entry::size];
    if (!read(bytes, layout->after_header + entry.folder * (folder_entry::size + layout->per_folder), folder, sizeof folder)) {
        return formats::member_damaged_text;
    }
    std::uint64_t at = codec::le32(folder + folder_entry::data);
    const std::uint32_t blocks = codec::le16(folder + folder_entry::blocks);
    const std::uint64_t member_end = static_cast<std::uint64_t>(entry.folder_offset) + entry.size;
    std::uint64_t unpacked = 0;
    std::vector<std::uint8_t> block;
    for (std::uint32_t index = 0; index < blocks && unpacked < member_end; ++index) {
        block.resize(data_block::header_size + layout->per_block);
        if (!read(bytes, at, block.data(), block.size())) return formats::member_damaged_text;
        const std::size_t packed = codec::le16(block.data() + data_block::packed);
        const std::uint64_t block_end = unpacked + codec::le16(block.data() + data_block::unpacked);
        // A block that holds part of the member and keeps a checksum.
        const std::uint32_t stored = codec::le32(block.data() + data_block::checksum);
        if (block_end > entry.folder_offset && stored != 0) {
            block.resize(data_block::header_size + layout->per_block + packed);
            if (!read(bytes, at, block.data(), block.size())) return formats::member_damaged_text;
            const std::size_t data_at = data_block::header_size + layout->per_block;
            const std::uint32_t sum = block_checksum(block.data() + data_block::packed, data_at - data_block::packed,
                                                     block_checksum(block.data() + data_at, packed, 0));
            if (sum != stored) return formats::member_damaged_crc_text;
        }
        at += data_block::header_size + layout->per_block + packed;
        unpacked = block_end;
    }
    return unpacked >= member_end ? "" : formats::member_damaged_text;
}

}  // namespace cab
