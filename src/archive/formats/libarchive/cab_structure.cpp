// The cabinet header (CFHEADER), its folders (CFFOLDER), files (CFFILE) and
// data blocks (CFDATA), each block's checksum a running XOR of its bytes
// taken four at a time.
#include "cab_structure.h"

#include <algorithm>

#include "byte_order.h"
#include "description_lookup.h"

namespace {

// CFHEADER
constexpr std::size_t header_size = 36;
constexpr std::size_t files_offset_at = 16;
constexpr std::size_t folder_count_at = 26;
constexpr std::size_t file_count_at = 28;
constexpr std::size_t flags_at = 30;
constexpr std::uint16_t flag_previous_cabinet = 0x0001;
constexpr std::uint16_t flag_next_cabinet = 0x0002;
constexpr std::uint16_t flag_reserve_present = 0x0004;
constexpr std::size_t reserve_sizes_size = 4;  // cbCFHeader (2), cbCFFolder (1), cbCFData (1)
// CFFOLDER
constexpr std::size_t folder_entry_size = 8;
constexpr std::size_t folder_data_at = 0;
constexpr std::size_t folder_blocks_at = 4;
// CFFILE
constexpr std::size_t file_entry_size = 16;
constexpr std::size_t file_size_at = 0;
constexpr std::size_t file_offset_at = 4;
constexpr std::size_t file_folder_at = 8;
constexpr std::size_t file_date_at = 10;
constexpr std::size_t file_time_at = 12;
constexpr std::uint16_t first_continued_folder = 0xFFFD;  // data continued from or into another cabinet
constexpr std::size_t longest_name = 256;
// CFDATA
constexpr std::size_t block_header_size = 8;
constexpr std::size_t block_checksum_at = 0;
constexpr std::size_t block_packed_at = 4;
constexpr std::size_t block_unpacked_at = 6;

struct reserve_sizes {
    std::uint64_t after_header = 0;  // where the folders start
    std::size_t per_folder = 0;
    std::size_t per_block = 0;
};

bool read(const byte_source& bytes, std::uint64_t at, std::uint8_t* out, std::size_t length) {
    return at <= bytes.size() && length <= bytes.size() - at && bytes.read_at(at, out, length);
}

// A zero-terminated string at `at`, at most `longest_name` bytes; `at` moves past it.
std::optional<std::string> read_string(const byte_source& bytes, std::uint64_t& at) {
    std::string text;
    std::uint8_t c = 0;
    while (text.size() <= longest_name && read(bytes, at++, &c, 1)) {
        if (c == 0) return text;
        text += static_cast<char>(c);
    }
    return std::nullopt;
}

std::optional<reserve_sizes> read_layout(const byte_source& bytes, const std::uint8_t* header) {
    reserve_sizes layout;
    layout.after_header = header_size;
    const std::uint16_t flags = static_cast<std::uint16_t>(codec::le16(header + flags_at));
    if ((flags & flag_reserve_present) != 0) {
        std::uint8_t sizes[reserve_sizes_size];
        if (!read(bytes, header_size, sizes, sizeof sizes)) return std::nullopt;
        layout.after_header += reserve_sizes_size + codec::le16(sizes);
        layout.per_folder = sizes[2];
        layout.per_block = sizes[3];
    }
    // The names of the cabinets before and after this one.
    for (std::uint16_t flag : {flag_previous_cabinet, flag_next_cabinet}) {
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

cab_walk walk_cab_files(const byte_source& bytes) {
    cab_walk walk;
    std::uint8_t header[header_size];
    if (!read(bytes, 0, header, sizeof header)) {
        walk.broken = "truncated header";
        return walk;
    }
    std::uint64_t at = codec::le32(header + files_offset_at);
    const std::uint32_t count = codec::le16(header + file_count_at);
    for (std::uint32_t index = 0; index < count; ++index) {
        std::uint8_t entry[file_entry_size];
        if (!read(bytes, at, entry, sizeof entry)) {
            walk.broken = "truncated file list";
            return walk;
        }
        at += file_entry_size;
        const std::optional<std::string> name = read_string(bytes, at);
        if (!name) {
            walk.broken = "bad file name";
            return walk;
        }
        walk.files.push_back({*name, codec::le32(entry + file_size_at), codec::le32(entry + file_offset_at),
                              static_cast<std::uint16_t>(codec::le16(entry + file_folder_at)),
                              static_cast<std::uint16_t>(codec::le16(entry + file_date_at)),
                              static_cast<std::uint16_t>(codec::le16(entry + file_time_at))});
        if (is_description_name(*name)) {
            walk.found_description = true;
            return walk;
        }
    }
    return walk;
}

std::string check_cab_member_blocks(const byte_source& bytes, const cab_file_entry& member) {
    std::uint8_t header[header_size];
    if (!read(bytes, 0, header, sizeof header)) return "damaged";
    if (member.folder >= first_continued_folder) return "method multivolume not supported";
    if (member.folder >= codec::le16(header + folder_count_at)) return "damaged";
    const std::optional<reserve_sizes> layout = read_layout(bytes, header);
    if (!layout) return "damaged";
    std::uint8_t folder[folder_entry_size];
    if (!read(bytes, layout->after_header + member.folder * (folder_entry_size + layout->per_folder), folder, sizeof folder)) {
        return "damaged";
    }
    std::uint64_t at = codec::le32(folder + folder_data_at);
    const std::uint32_t blocks = codec::le16(folder + folder_blocks_at);
    const std::uint64_t member_end = static_cast<std::uint64_t>(member.folder_offset) + member.size;
    std::uint64_t unpacked = 0;
    std::vector<std::uint8_t> block;
    for (std::uint32_t index = 0; index < blocks && unpacked < member_end; ++index) {
        block.resize(block_header_size + layout->per_block);
        if (!read(bytes, at, block.data(), block.size())) return "damaged";
        const std::size_t packed = codec::le16(block.data() + block_packed_at);
        const std::uint64_t block_end = unpacked + codec::le16(block.data() + block_unpacked_at);
        // A block that holds part of the member and keeps a checksum.
        const std::uint32_t stored = codec::le32(block.data() + block_checksum_at);
        if (block_end > member.folder_offset && stored != 0) {
            block.resize(block_header_size + layout->per_block + packed);
            if (!read(bytes, at, block.data(), block.size())) return "damaged";
            const std::size_t data_at = block_header_size + layout->per_block;
            const std::uint32_t sum = block_checksum(block.data() + block_packed_at, data_at - block_packed_at,
                                                     block_checksum(block.data() + data_at, packed, 0));
            if (sum != stored) return "damaged (CRC)";
        }
        at += block_header_size + layout->per_block + packed;
        unpacked = block_end;
    }
    return unpacked >= member_end ? "" : "damaged";
}
