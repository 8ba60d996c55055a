// The block walk of RAR 1.5-4.x (7-byte block headers with a 16-bit CRC) and
// of RAR 5 (vint-sized headers with a CRC-32), to where the visitor stops or
// the end.
#include "rar_headers.h"

#include <optional>

#include "archive_end.h"
#include "byte_order.h"
#include "crc.h"
#include "rar_format.h"

namespace rar {
namespace {

using formats::walk_damaged;
using formats::walk_end;
using formats::walk_ended;
using formats::walk_step;

// Whether `from + length` stays within the file, without overflow.
bool fits(const formats::byte_source& bytes, std::uint64_t from, std::uint64_t length) {
    return from <= bytes.size() && length <= bytes.size() - from;
}

// --- RAR 1.5-4.x

namespace rar4 {

using namespace format::rar4;

bool header_crc_matches(const byte_vector& header, std::size_t length) {
    return (codec::crc32_of(header.data() + block::crc_from, length - block::crc_from) & 0xFFFF) == codec::le16(header.data() + block::crc);
}

member parse_file(const byte_vector& header, std::uint16_t flags, std::size_t name_from, std::size_t name_size) {
    member file;
    file.name.assign(reinterpret_cast<const char*>(header.data() + name_from), name_size);
    // A Unicode name is kept after a zero byte, behind the narrow one.
    if ((flags & file_header::flag_unicode) != 0) file.name = file.name.substr(0, file.name.find('\0'));
    const bool dos_attributes = header[file_header::host_os] <= file_header::last_dos_host;
    file.directory = (flags & file_header::dictionary_mask) == file_header::dictionary_directory ||
                     (dos_attributes && (codec::le32(header.data() + file_header::attributes) & file_header::attribute_directory) != 0);
    file.encrypted = (flags & file_header::flag_encrypted) != 0;
    file.solid = (flags & file_header::flag_solid) != 0;
    file.stored = header[file_header::method] == file_header::method_store;
    file.unpack_version = header[file_header::unpack_version];
    file.has_crc = true;
    file.crc = codec::le32(header.data() + file_header::file_crc);
    file.packed_size = codec::le32(header.data() + file_header::pack_size);
    file.unpacked_size = codec::le32(header.data() + file_header::unpacked_size);
    if ((flags & file_header::flag_large) != 0) {
        file.packed_size |= static_cast<std::uint64_t>(codec::le32(header.data() + file_header::high_pack_size)) << 32;
        file.unpacked_size |= static_cast<std::uint64_t>(codec::le32(header.data() + file_header::high_unpacked_size)) << 32;
    }
    return file;
}

// The main header's CRC covers its 13 bytes, or all of it with an old comment inside, as the walk takes it.
bool opens_with_main_header(const formats::byte_source& bytes, std::uint64_t position) {
    const std::optional<byte_vector> start = formats::read_bytes(bytes, position + signature.size(), block::size);
    if (!start || (*start)[block::type] != block::main_type) return false;
    const std::size_t size = codec::le16(start->data() + block::header_size);
    const std::optional<byte_vector> header = size >= main_header::size ? formats::read_bytes(bytes, position + signature.size(), size) : std::nullopt;
    return header && (header_crc_matches(*header, size) || header_crc_matches(*header, main_header::size));
}

formats::walk_result walk(const formats::byte_source& bytes, std::uint64_t position, const formats::member_visitor<member>& visit) {
    position += signature.size();
    // Fewer bytes than a block header left: the end, as libarchive takes it.
    while (fits(bytes, position, block::size)) {
        std::optional<byte_vector> start = formats::read_bytes(bytes, position, block::size);
        if (!start) return walk_damaged(formats::unreadable_header_text);
        const std::uint8_t type = (*start)[block::type];
        // RAR 1.5-2.x wrote no end block: padding after the last block, of no block type, is the end.
        if ((type < block::marker_type || type > block::end_type) && formats::is_padded_end(bytes, position)) {
            return walk_ended(walk_end::complete);
        }
        const std::uint16_t flags = codec::le16(start->data() + block::flags);
        const std::size_t size = codec::le16(start->data() + block::header_size);
        if (size < block::size) return walk_damaged(formats::header_too_small_text);
        std::optional<byte_vector> header = formats::read_bytes(bytes, position, size);
        if (!header) return walk_damaged(formats::truncated_header_text);
        std::uint64_t data_size = 0;
        std::uint64_t header_span = size;
        if (type == block::main_type) {
            if (size < main_header::size) return walk_damaged(formats::header_too_small_text);
            if (!header_crc_matches(*header, size) && !header_crc_matches(*header, main_header::size)) return walk_damaged(formats::header_crc_text);
            if ((flags & main_header::flag_encrypted_headers) != 0) return walk_damaged(formats::encrypted_names);
            if ((flags & main_header::flag_comment) != 0) header_span = main_header::size;
        } else if (type == block::file_type) {
            const bool large = (flags & file_header::flag_large) != 0;
            const std::size_t name_from = large ? file_header::large_name : file_header::name;
            if (size < name_from) return walk_damaged(formats::header_too_small_text);
            if (!header_crc_matches(*header, size)) return walk_damaged(formats::header_crc_text);
            const std::size_t name_size = codec::le16(header->data() + file_header::name_size);
            if (name_from + name_size > size) return walk_damaged(formats::name_past_header_text);
            member file = parse_file(*header, flags, name_from, name_size);
            file.data_offset = position + size;
            if (visit(file) == walk_step::stop) return walk_ended(walk_end::stopped);
            data_size = file.packed_size;
        } else if (type == block::end_type) {
            return walk_ended(walk_end::complete);
        } else if ((flags & block::flag_long) != 0) {
            if (size < block::add_size + 4) return walk_damaged(formats::header_too_small_text);
            data_size = codec::le32(header->data() + block::add_size);
            if (type == block::service_type && (flags & file_header::flag_large) != 0 && size >= file_header::high_pack_size + 4) {
                data_size |= static_cast<std::uint64_t>(codec::le32(header->data() + file_header::high_pack_size)) << 32;
            }
        }
        if (!fits(bytes, position, header_span) || !fits(bytes, position + header_span, data_size)) {
            return walk_damaged(formats::archive_truncated_text);
        }
        position += header_span + data_size;
    }
    return walk_ended(walk_end::complete);
}

}  // namespace rar4

// --- RAR 5

namespace rar5 {

using namespace format::rar5;

// The fields of a header, read in turn.
class field_reader {
public:
    field_reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::optional<std::uint64_t> vint() {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < header::max_number_size && at_ < size_; ++i) {
            const std::uint8_t byte = data_[at_++];
            if (i == header::max_number_size - 1 && (byte & 0x7E) != 0) return std::nullopt;  // more than 64 bits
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
        if (*type == file_header::extra_encryption) return true;
        records.skip(record_end - records.at());
    }
    return false;
}

// The file header's own fields, after the common ones; `extra_size` bytes at its end are the extra area.
std::optional<member> parse_file(const byte_vector& body, field_reader fields, std::uint64_t extra_size) {
    member file;
    const std::optional<std::uint64_t> flags = fields.vint();
    const std::optional<std::uint64_t> unpacked_size = flags ? fields.vint() : std::nullopt;
    if (!unpacked_size || !fields.vint()) return std::nullopt;  // the attributes follow the size
    file.unpacked_size = *unpacked_size;
    if ((*flags & file_header::flag_time) != 0 && !fields.u32()) return std::nullopt;
    if ((*flags & file_header::flag_crc) != 0) {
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
    file.directory = (*flags & file_header::flag_directory) != 0;
    file.encrypted = *encrypted;
    file.solid = (*compression & file_header::compression_solid) != 0;
    file.stored = ((*compression >> file_header::compression_method_shift) & file_header::compression_method_mask) == 0;
    file.unpack_version = static_cast<unsigned>(*compression & file_header::compression_version_mask);
    return file;
}

bool opens_with_main_header(const formats::byte_source& bytes, std::uint64_t position) {
    position += signature.size();
    std::uint8_t start[header::crc_size + header::max_number_size] = {};
    const std::size_t start_size = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof start, bytes.size() - std::min(bytes.size(), position)));
    if (start_size <= header::crc_size || !bytes.read_at(position, start, start_size)) return false;
    field_reader size_field(start + header::crc_size, start_size - header::crc_size);
    const std::optional<std::uint64_t> size = size_field.vint();
    if (!size || *size == 0 || *size > header::max_size) return false;
    const std::optional<byte_vector> checked = formats::read_bytes(bytes, position + header::crc_size, size_field.at() + *size);
    if (!checked || codec::crc32_of(checked->data(), checked->size()) != codec::le32(start)) return false;
    field_reader fields(checked->data() + size_field.at(), static_cast<std::size_t>(*size));
    return fields.vint() == header::main_type;
}

formats::walk_result walk(const formats::byte_source& bytes, std::uint64_t position, const formats::member_visitor<member>& visit) {
    position += signature.size();
    while (position < bytes.size()) {
        std::uint8_t start[header::crc_size + header::max_number_size] = {};
        const std::size_t start_size = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof start, bytes.size() - position));
        if (start_size <= header::crc_size || !bytes.read_at(position, start, start_size)) return walk_damaged(formats::truncated_header_text);
        field_reader size_field(start + header::crc_size, start_size - header::crc_size);
        const std::optional<std::uint64_t> size = size_field.vint();
        if (!size || *size == 0 || *size > header::max_size) return walk_damaged(formats::bad_header_size_text);
        const std::size_t size_length = size_field.at();
        std::optional<byte_vector> checked = formats::read_bytes(bytes, position + header::crc_size, size_length + *size);
        if (!checked) return walk_damaged(formats::truncated_header_text);
        if (codec::crc32_of(checked->data(), checked->size()) != codec::le32(start)) return walk_damaged(formats::header_crc_text);
        const byte_vector body(checked->begin() + static_cast<std::ptrdiff_t>(size_length), checked->end());
        field_reader fields(body.data(), body.size());
        const std::optional<std::uint64_t> type = fields.vint();
        const std::optional<std::uint64_t> flags = type ? fields.vint() : std::nullopt;
        if (!flags) return walk_damaged(formats::bad_header_text);
        std::optional<std::uint64_t> extra_size = 0;
        std::optional<std::uint64_t> data_size = 0;
        if ((*flags & header::flag_extra) != 0) extra_size = fields.vint();
        if ((*flags & header::flag_data) != 0) data_size = fields.vint();
        if (!extra_size || !data_size) return walk_damaged(formats::bad_header_text);
        if (*type == header::encryption_type) return walk_damaged(formats::encrypted_names);
        if (*type == header::file_type) {
            std::optional<member> file = parse_file(body, fields, *extra_size);
            if (!file) return walk_damaged(formats::bad_file_header_text);
            if (visit(*file) == walk_step::stop) return walk_ended(walk_end::stopped);
        }
        if (*type == header::end_type) return walk_ended(walk_end::complete);
        const std::uint64_t block_size = header::crc_size + checked->size();
        if (!fits(bytes, position + block_size, *data_size)) return walk_damaged(formats::archive_truncated_text);
        position += block_size + *data_size;
    }
    return walk_ended(walk_end::complete);
}

}  // namespace rar5

}  // namespace

bool opens_rar_archive(const formats::byte_source& bytes, std::uint64_t signature_offset, generation kind) {
    if (kind == generation::rar4) return rar4::opens_with_main_header(bytes, signature_offset);
    return rar5::opens_with_main_header(bytes, signature_offset);
}

formats::walk_result walk_members(const formats::byte_source& bytes, std::uint64_t signature_offset, generation kind,
                                  const formats::member_visitor<member>& visit) {
    if (kind == generation::rar4) return rar4::walk(bytes, signature_offset, visit);
    return rar5::walk(bytes, signature_offset, visit);
}

}  // namespace rar
