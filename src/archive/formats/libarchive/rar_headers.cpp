// The block walk of RAR 1.5-4.x (7-byte block headers with a 16-bit CRC) and
// of RAR 5 (vint-sized headers with a CRC-32), to the first description
// member or the end.
#include "rar_headers.h"

#include <optional>

#include "archive_end.h"
#include "byte_order.h"
#include "crc.h"
#include "description_lookup.h"

namespace {

rar_walk broken(rar_walk walk, const char* reason) {
    walk.end = rar_walk_end::damaged;
    walk.reason = reason;
    return walk;
}

// Whether `from + length` stays within the file, without overflow.
bool fits(const byte_source& bytes, std::uint64_t from, std::uint64_t length) {
    return from <= bytes.size() && length <= bytes.size() - from;
}

// --- RAR 1.5-4.x

namespace rar4 {

constexpr std::uint64_t signature_size = 7;
constexpr std::size_t block_header_size = 7;  // CRC (2), type (1), flags (2), size (2)
constexpr std::size_t crc_at = 0;
constexpr std::size_t type_at = 2;
constexpr std::size_t flags_at = 3;
constexpr std::size_t size_at = 5;
constexpr std::size_t crc_from = 2;  // the header CRC covers the header from its type on
constexpr std::size_t add_size_at = 7;
constexpr std::uint16_t long_block = 0x8000;  // a u32 data size follows the block header

constexpr std::uint8_t marker_type = 0x72;
constexpr std::uint8_t main_type = 0x73;
constexpr std::uint8_t file_type = 0x74;
constexpr std::uint8_t service_type = 0x7A;
constexpr std::uint8_t end_type = 0x7B;

constexpr std::size_t main_size = 13;
constexpr std::uint16_t main_comment = 0x0002;  // an old comment block follows the 13 bytes
constexpr std::uint16_t main_encrypted_headers = 0x0080;

constexpr std::size_t pack_size_at = 7;
constexpr std::size_t unpacked_size_at = 11;
constexpr std::size_t host_os_at = 15;
constexpr std::size_t file_crc_at = 16;
constexpr std::size_t file_time_at = 20;
constexpr std::size_t unpack_version_at = 24;
constexpr std::size_t method_at = 25;
constexpr std::size_t name_size_at = 26;
constexpr std::size_t attributes_at = 28;
constexpr std::size_t high_pack_size_at = 32;
constexpr std::size_t high_unpacked_size_at = 36;
constexpr std::size_t name_at = 32;
constexpr std::size_t large_name_at = 40;  // past the high halves of both sizes

constexpr std::uint16_t file_encrypted = 0x0004;
constexpr std::uint16_t file_solid = 0x0010;
constexpr std::uint16_t file_dictionary_mask = 0x00E0;
constexpr std::uint16_t file_dictionary_directory = 0x00E0;
constexpr std::uint16_t file_large = 0x0100;
constexpr std::uint16_t file_unicode = 0x0200;
constexpr std::uint8_t method_store = 0x30;
constexpr std::uint8_t last_dos_host = 2;  // MS-DOS, OS/2, Windows keep MS-DOS attributes
constexpr std::uint32_t attribute_directory = 0x10;

bool header_crc_matches(const byte_vector& header, std::size_t length) {
    return (codec::crc32_of(header.data() + crc_from, length - crc_from) & 0xFFFF) == codec::le16(header.data() + crc_at);
}

rar_file_header parse_file(const byte_vector& header, std::uint16_t flags, std::size_t name_from, std::size_t name_size) {
    rar_file_header file;
    file.name.assign(reinterpret_cast<const char*>(header.data() + name_from), name_size);
    // A Unicode name is kept after a zero byte, behind the narrow one.
    if ((flags & file_unicode) != 0) file.name = file.name.substr(0, file.name.find('\0'));
    const bool dos_attributes = header[host_os_at] <= last_dos_host;
    file.directory = (flags & file_dictionary_mask) == file_dictionary_directory ||
                     (dos_attributes && (codec::le32(header.data() + attributes_at) & attribute_directory) != 0);
    file.encrypted = (flags & file_encrypted) != 0;
    file.solid = (flags & file_solid) != 0;
    file.stored = header[method_at] == method_store;
    file.unpack_version = header[unpack_version_at];
    file.has_crc = true;
    file.crc = codec::le32(header.data() + file_crc_at);
    file.has_dos_time = true;
    const std::uint32_t stamp = codec::le32(header.data() + file_time_at);
    file.dos_time = static_cast<std::uint16_t>(stamp & 0xFFFF);
    file.dos_date = static_cast<std::uint16_t>(stamp >> 16);
    file.packed_size = codec::le32(header.data() + pack_size_at);
    file.unpacked_size = codec::le32(header.data() + unpacked_size_at);
    if ((flags & file_large) != 0) {
        file.packed_size |= static_cast<std::uint64_t>(codec::le32(header.data() + high_pack_size_at)) << 32;
        file.unpacked_size |= static_cast<std::uint64_t>(codec::le32(header.data() + high_unpacked_size_at)) << 32;
    }
    return file;
}

// The main header's CRC covers its 13 bytes, or all of it with an old comment inside, as the walk takes it.
bool opens_with_main_header(const byte_source& bytes, std::uint64_t position) {
    const std::optional<byte_vector> start = read_bytes(bytes, position + signature_size, block_header_size);
    if (!start || (*start)[type_at] != main_type) return false;
    const std::size_t size = codec::le16(start->data() + size_at);
    const std::optional<byte_vector> header = size >= main_size ? read_bytes(bytes, position + signature_size, size) : std::nullopt;
    return header && (header_crc_matches(*header, size) || header_crc_matches(*header, main_size));
}

rar_walk walk(const byte_source& bytes, std::uint64_t position, bool stop_at_description) {
    rar_walk walk;
    position += signature_size;
    // Fewer bytes than a block header left: the end, as libarchive takes it.
    while (fits(bytes, position, block_header_size)) {
        std::optional<byte_vector> start = read_bytes(bytes, position, block_header_size);
        if (!start) return broken(walk, "unreadable header");
        const std::uint8_t type = (*start)[type_at];
        // RAR 1.5-2.x wrote no end block: padding after the last block, of no block type, is the end.
        if ((type < marker_type || type > end_type) && is_padded_end(bytes, position)) return walk;
        const std::uint16_t flags = codec::le16(start->data() + flags_at);
        const std::size_t size = codec::le16(start->data() + size_at);
        if (size < block_header_size) return broken(walk, "header too small");
        std::optional<byte_vector> header = read_bytes(bytes, position, size);
        if (!header) return broken(walk, "truncated header");
        std::uint64_t data_size = 0;
        std::uint64_t header_span = size;
        if (type == main_type) {
            if (size < main_size) return broken(walk, "header too small");
            if (!header_crc_matches(*header, size) && !header_crc_matches(*header, main_size)) return broken(walk, "header CRC");
            if ((flags & main_encrypted_headers) != 0) {
                walk.end = rar_walk_end::encrypted_headers;
                return walk;
            }
            if ((flags & main_comment) != 0) header_span = main_size;
        } else if (type == file_type) {
            const bool large = (flags & file_large) != 0;
            const std::size_t name_from = large ? large_name_at : name_at;
            if (size < name_from) return broken(walk, "header too small");
            if (!header_crc_matches(*header, size)) return broken(walk, "header CRC");
            const std::size_t name_size = codec::le16(header->data() + name_size_at);
            if (name_from + name_size > size) return broken(walk, "name past its header");
            walk.files.push_back(parse_file(*header, flags, name_from, name_size));
            rar_file_header& file = walk.files.back();
            file.data_offset = position + size;
            if (stop_at_description && !file.directory && is_description_name(file.name)) {
                walk.end = rar_walk_end::description;
                return walk;
            }
            data_size = file.packed_size;
        } else if (type == end_type) {
            return walk;
        } else if ((flags & long_block) != 0) {
            if (size < add_size_at + 4) return broken(walk, "header too small");
            data_size = codec::le32(header->data() + add_size_at);
            if (type == service_type && (flags & file_large) != 0 && size >= high_pack_size_at + 4) {
                data_size |= static_cast<std::uint64_t>(codec::le32(header->data() + high_pack_size_at)) << 32;
            }
        }
        if (!fits(bytes, position, header_span) || !fits(bytes, position + header_span, data_size)) {
            return broken(walk, "truncated");
        }
        position += header_span + data_size;
    }
    return walk;
}

}  // namespace rar4

// --- RAR 5

namespace rar5 {

constexpr std::uint64_t signature_size = 8;
constexpr std::size_t crc_size = 4;
constexpr std::size_t max_vint_size = 10;
constexpr std::uint64_t max_header_size = 2 * 1024 * 1024;

constexpr std::uint64_t file_type = 2;
constexpr std::uint64_t encryption_type = 4;
constexpr std::uint64_t end_type = 5;

constexpr std::uint64_t header_has_extra = 0x0001;
constexpr std::uint64_t header_has_data = 0x0002;

constexpr std::uint64_t file_directory = 0x0001;
constexpr std::uint64_t file_has_time = 0x0002;
constexpr std::uint64_t file_has_crc = 0x0004;

constexpr std::uint64_t compression_version_mask = 0x003F;
constexpr std::uint64_t compression_solid = 0x0040;
constexpr unsigned compression_method_shift = 7;
constexpr std::uint64_t compression_method_mask = 0x7;

constexpr std::uint64_t extra_encryption = 0x01;

// The fields of a header, read in turn.
class field_reader {
public:
    field_reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::optional<std::uint64_t> vint() {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < max_vint_size && at_ < size_; ++i) {
            const std::uint8_t byte = data_[at_++];
            if (i == max_vint_size - 1 && (byte & 0x7E) != 0) return std::nullopt;  // more than 64 bits
            value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
            if ((byte & 0x80) == 0) return value;
        }
        return std::nullopt;
    }
    std::optional<std::uint32_t> u32() {
        if (size_ - at_ < 4) return std::nullopt;
        const std::uint32_t value = codec::le32(data_ + at_);
        at_ += 4;
        return value;
    }
    std::optional<std::string> text(std::uint64_t length) {
        if (length > size_ - at_) return std::nullopt;
        std::string value(reinterpret_cast<const char*>(data_ + at_), static_cast<std::size_t>(length));
        at_ += static_cast<std::size_t>(length);
        return value;
    }
    bool skip(std::uint64_t length) {
        if (length > size_ - at_) return false;
        at_ += static_cast<std::size_t>(length);
        return true;
    }
    std::size_t at() const { return at_; }
    std::size_t left() const { return size_ - at_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Whether the extra area holds an encryption record.
std::optional<bool> has_encryption_record(const std::uint8_t* extra, std::size_t size) {
    field_reader records(extra, size);
    while (records.left() > 0) {
        const std::optional<std::uint64_t> record_size = records.vint();
        if (!record_size || *record_size == 0 || *record_size > records.left()) return std::nullopt;
        const std::size_t record_end = records.at() + static_cast<std::size_t>(*record_size);
        const std::optional<std::uint64_t> type = records.vint();
        if (!type || records.at() > record_end) return std::nullopt;
        if (*type == extra_encryption) return true;
        records.skip(record_end - records.at());
    }
    return false;
}

// The file header's own fields, after the common ones; `extra_size` bytes at its end are the extra area.
std::optional<rar_file_header> parse_file(const byte_vector& body, field_reader fields, std::uint64_t extra_size) {
    rar_file_header file;
    const std::optional<std::uint64_t> flags = fields.vint();
    const std::optional<std::uint64_t> unpacked_size = flags ? fields.vint() : std::nullopt;
    if (!unpacked_size || !fields.vint()) return std::nullopt;  // the attributes follow the size
    file.unpacked_size = *unpacked_size;
    if ((*flags & file_has_time) != 0 && !fields.u32()) return std::nullopt;
    if ((*flags & file_has_crc) != 0) {
        const std::optional<std::uint32_t> crc = fields.u32();
        if (!crc) return std::nullopt;
        file.has_crc = true;
        file.crc = *crc;
    }
    const std::optional<std::uint64_t> compression = fields.vint();
    const std::optional<std::uint64_t> host = fields.vint();
    const std::optional<std::uint64_t> name_size = compression && host ? fields.vint() : std::nullopt;
    const std::optional<std::string> name = name_size ? fields.text(*name_size) : std::nullopt;
    if (!name || extra_size > fields.left()) return std::nullopt;
    const std::optional<bool> encrypted = has_encryption_record(body.data() + body.size() - extra_size, static_cast<std::size_t>(extra_size));
    if (!encrypted) return std::nullopt;
    file.name = *name;
    file.directory = (*flags & file_directory) != 0;
    file.encrypted = *encrypted;
    file.solid = (*compression & compression_solid) != 0;
    file.stored = ((*compression >> compression_method_shift) & compression_method_mask) == 0;
    file.unpack_version = static_cast<unsigned>(*compression & compression_version_mask);
    return file;
}

constexpr std::uint64_t main_type = 1;

bool opens_with_main_header(const byte_source& bytes, std::uint64_t position) {
    position += signature_size;
    std::uint8_t start[crc_size + max_vint_size] = {};
    const std::size_t start_size = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof start, bytes.size() - std::min(bytes.size(), position)));
    if (start_size <= crc_size || !bytes.read_at(position, start, start_size)) return false;
    field_reader size_field(start + crc_size, start_size - crc_size);
    const std::optional<std::uint64_t> size = size_field.vint();
    if (!size || *size == 0 || *size > max_header_size) return false;
    const std::optional<byte_vector> checked = read_bytes(bytes, position + crc_size, size_field.at() + *size);
    if (!checked || codec::crc32_of(checked->data(), checked->size()) != codec::le32(start)) return false;
    field_reader fields(checked->data() + size_field.at(), static_cast<std::size_t>(*size));
    return fields.vint() == main_type;
}

rar_walk walk(const byte_source& bytes, std::uint64_t position, bool stop_at_description) {
    rar_walk walk;
    position += signature_size;
    while (position < bytes.size()) {
        std::uint8_t start[crc_size + max_vint_size] = {};
        const std::size_t start_size = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof start, bytes.size() - position));
        if (start_size <= crc_size || !bytes.read_at(position, start, start_size)) return broken(walk, "truncated header");
        field_reader size_field(start + crc_size, start_size - crc_size);
        const std::optional<std::uint64_t> size = size_field.vint();
        if (!size || *size == 0 || *size > max_header_size) return broken(walk, "bad header size");
        const std::size_t size_length = size_field.at();
        std::optional<byte_vector> checked = read_bytes(bytes, position + crc_size, size_length + *size);
        if (!checked) return broken(walk, "truncated header");
        if (codec::crc32_of(checked->data(), checked->size()) != codec::le32(start)) return broken(walk, "header CRC");
        const byte_vector body(checked->begin() + static_cast<std::ptrdiff_t>(size_length), checked->end());
        field_reader fields(body.data(), body.size());
        const std::optional<std::uint64_t> type = fields.vint();
        const std::optional<std::uint64_t> flags = type ? fields.vint() : std::nullopt;
        if (!flags) return broken(walk, "bad header");
        std::optional<std::uint64_t> extra_size = 0;
        std::optional<std::uint64_t> data_size = 0;
        if ((*flags & header_has_extra) != 0) extra_size = fields.vint();
        if ((*flags & header_has_data) != 0) data_size = fields.vint();
        if (!extra_size || !data_size) return broken(walk, "bad header");
        if (*type == encryption_type) {
            walk.end = rar_walk_end::encrypted_headers;
            return walk;
        }
        if (*type == file_type) {
            std::optional<rar_file_header> file = parse_file(body, fields, *extra_size);
            if (!file) return broken(walk, "bad file header");
            walk.files.push_back(std::move(*file));
            if (stop_at_description && !walk.files.back().directory && is_description_name(walk.files.back().name)) {
                walk.end = rar_walk_end::description;
                return walk;
            }
        }
        if (*type == end_type) return walk;
        const std::uint64_t block_size = crc_size + checked->size();
        if (!fits(bytes, position + block_size, *data_size)) return broken(walk, "truncated");
        position += block_size + *data_size;
    }
    return walk;
}

}  // namespace rar5

}  // namespace

bool opens_rar_archive(const byte_source& bytes, std::uint64_t signature_offset, rar_generation generation) {
    if (generation == rar_generation::rar4) return rar4::opens_with_main_header(bytes, signature_offset);
    return rar5::opens_with_main_header(bytes, signature_offset);
}

rar_walk walk_rar_headers(const byte_source& bytes, std::uint64_t signature_offset, rar_generation generation,
                          bool stop_at_description) {
    if (generation == rar_generation::rar4) return rar4::walk(bytes, signature_offset, stop_at_description);
    return rar5::walk(bytes, signature_offset, stop_at_description);
}
