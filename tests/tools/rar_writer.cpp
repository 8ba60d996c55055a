// RAR 1.5-4.x: a marker block, a main header (type 0x73), a file header
// (0x74) before each member's data, an end block (0x7B); each header opens
// with the low 16 bits of the CRC-32 of its bytes from the type on.
// RAR 5: the signature, then blocks of CRC-32, vint header size, vint type,
// vint flags and fields: main (1), file (2), end (5).
#include "rar_writer.h"

#include <zlib.h>

namespace {

using bytes = std::vector<std::uint8_t>;

void put16(bytes& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void put32(bytes& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}
void put_text(bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }
void put_bytes(bytes& out, const bytes& data) { out.insert(out.end(), data.begin(), data.end()); }

std::uint32_t crc32_of(const bytes& data, std::size_t from = 0) {
    return static_cast<std::uint32_t>(crc32(0, data.data() + from, static_cast<uInt>(data.size() - from)));
}

std::uint32_t member_crc(const rar_test_member& member) {
    const std::uint32_t crc = crc32_of(member.data);
    return member.wrong_crc ? crc ^ 1 : crc;
}

// --- RAR 1.5-4.x

namespace rar4 {

constexpr std::uint8_t main_type = 0x73;
constexpr std::uint8_t file_type = 0x74;
constexpr std::uint8_t comment_type = 0x75;
constexpr std::uint8_t end_type = 0x7B;
constexpr unsigned long_block = 0x8000;
constexpr unsigned main_comment = 0x0002;
constexpr unsigned main_solid = 0x0008;
constexpr unsigned main_encrypted_headers = 0x0080;
constexpr unsigned file_encrypted = 0x0004;
constexpr unsigned file_solid = 0x0010;
constexpr unsigned file_directory = 0x00E0;
constexpr unsigned file_unicode = 0x0200;
constexpr unsigned end_flags = 0x4000;
constexpr std::uint8_t host_msdos = 0;
constexpr std::uint8_t method_store = 0x30;
constexpr std::uint32_t attribute_archive = 0x20;
constexpr std::uint32_t attribute_directory = 0x10;

// A block: CRC, type, flags, size, then `fields`; the CRC covers `crc_length` bytes from the type on.
bytes block(std::uint8_t type, unsigned flags, const bytes& fields, std::size_t crc_length = 0) {
    bytes header;
    put16(header, 0);
    header.push_back(type);
    put16(header, flags);
    put16(header, static_cast<unsigned>(7 + fields.size()));
    put_bytes(header, fields);
    const std::size_t covered = crc_length != 0 ? crc_length : header.size() - 2;
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, header.data() + 2, static_cast<uInt>(covered)));
    header[0] = static_cast<std::uint8_t>(crc);
    header[1] = static_cast<std::uint8_t>(crc >> 8);
    return header;
}

// The encoded Unicode copy of an ASCII name: the high byte 0, then runs of
// "high byte 0" codes (mode 0), four to a flag byte.
bytes encoded_unicode(const std::string& name) {
    bytes out{0};
    for (std::size_t at = 0; at < name.size(); at += 4) {
        out.push_back(0);  // four mode-0 characters
        for (std::size_t i = at; i < name.size() && i < at + 4; ++i) out.push_back(static_cast<std::uint8_t>(name[i]));
    }
    return out;
}

bytes file_block(const rar_test_member& member) {
    bytes name(member.name.begin(), member.name.end());
    if (member.unicode_name) {
        name.push_back(0);
        put_bytes(name, encoded_unicode(member.name));
    }
    bytes fields;
    put32(fields, static_cast<std::uint32_t>(member.packed_size.value_or(member.data.size())));
    put32(fields, static_cast<std::uint32_t>(member.stated_size.value_or(member.data.size())));
    fields.push_back(host_msdos);
    put32(fields, member_crc(member));
    put32(fields, member.dos_stamp);
    fields.push_back(member.unpack_version.value_or(20));
    fields.push_back(static_cast<std::uint8_t>(method_store + member.method));
    put16(fields, static_cast<unsigned>(name.size()));
    put32(fields, member.directory ? attribute_directory : attribute_archive);
    put_bytes(fields, name);
    unsigned flags = long_block;
    if (member.directory) flags |= file_directory;
    if (member.encrypted) flags |= file_encrypted;
    if (member.solid) flags |= file_solid;
    if (member.unicode_name) flags |= file_unicode;
    return block(file_type, flags, fields);
}

bytes write(const rar_test_archive& archive) {
    bytes out{'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
    unsigned main_flags = 0;
    if (archive.solid) main_flags |= main_solid;
    if (archive.encrypted_headers) main_flags |= main_encrypted_headers;
    if (archive.old_comment) main_flags |= main_comment;
    const bytes reserved(6, 0);
    bytes main = block(main_type, main_flags, reserved);
    if (archive.old_comment) {
        // The comment block inside the main header: its CRC covers its first 11 bytes from the type on.
        bytes comment_fields;
        const std::string text = "Welcome to the test BBS";
        put16(comment_fields, static_cast<unsigned>(text.size()));
        comment_fields.push_back(15);            // version needed to read it
        comment_fields.push_back(method_store);  // kept as is
        put16(comment_fields, static_cast<unsigned>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())) & 0xFFFF));
        put_text(comment_fields, text);
        const bytes comment = block(comment_type, 0, comment_fields, 11);
        // The main header's size takes the comment in; its CRC covers its own 13 bytes.
        const unsigned size = static_cast<unsigned>(main.size() + comment.size());
        main[5] = static_cast<std::uint8_t>(size);
        main[6] = static_cast<std::uint8_t>(size >> 8);
        const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, main.data() + 2, 11));
        main[0] = static_cast<std::uint8_t>(crc);
        main[1] = static_cast<std::uint8_t>(crc >> 8);
        put_bytes(main, comment);
    }
    put_bytes(out, main);
    if (archive.encrypted_headers) {
        // What follows would be AES blocks; any bytes stand for them.
        for (int i = 0; i < 64; ++i) out.push_back(static_cast<std::uint8_t>(i * 37 + 11));
        return out;
    }
    for (const rar_test_member& member : archive.members) {
        put_bytes(out, file_block(member));
        put_bytes(out, member.data);
    }
    if (archive.end_block) put_bytes(out, block(end_type, end_flags, {}));
    return out;
}

}  // namespace rar4

// --- RAR 5

namespace rar5 {

constexpr std::uint64_t main_type = 1;
constexpr std::uint64_t file_type = 2;
constexpr std::uint64_t encryption_type = 4;
constexpr std::uint64_t end_type = 5;
constexpr std::uint64_t header_extra = 0x0001;
constexpr std::uint64_t header_data = 0x0002;
constexpr std::uint64_t archive_solid = 0x0004;
constexpr std::uint64_t file_directory = 0x0001;
constexpr std::uint64_t file_time = 0x0002;
constexpr std::uint64_t file_crc = 0x0004;
constexpr std::uint64_t compression_solid = 0x0040;
constexpr unsigned compression_method_shift = 7;
constexpr std::uint64_t host_windows = 0;
constexpr std::uint64_t attribute_archive = 0x20;
constexpr std::uint64_t attribute_directory = 0x10;
constexpr std::uint64_t extra_encryption = 0x01;

void put_vint(bytes& out, std::uint64_t value) {
    do {
        std::uint8_t byte = value & 0x7F;
        value >>= 7;
        if (value != 0) byte |= 0x80;
        out.push_back(byte);
    } while (value != 0);
}

// A block: CRC-32 of the size and the header, the vint size, the header.
bytes block(const bytes& header) {
    bytes sized;
    put_vint(sized, header.size());
    put_bytes(sized, header);
    bytes out;
    put32(out, crc32_of(sized));
    put_bytes(out, sized);
    return out;
}

// An encryption record: version 0 (AES-256), no flags, the KDF count, salt and IV.
bytes encryption_record() {
    bytes record;
    put_vint(record, extra_encryption);
    put_vint(record, 0);
    put_vint(record, 0);
    record.push_back(15);
    record.insert(record.end(), 32, 0x5A);
    bytes sized;
    put_vint(sized, record.size());
    put_bytes(sized, record);
    return sized;
}

bytes file_block(const rar_test_member& member) {
    const bytes extra = member.encrypted ? encryption_record() : bytes{};
    bytes header;
    put_vint(header, file_type);
    put_vint(header, header_data | (extra.empty() ? 0 : header_extra));
    if (!extra.empty()) put_vint(header, extra.size());
    put_vint(header, member.packed_size.value_or(member.data.size()));
    put_vint(header, (member.directory ? file_directory : 0) | file_time | file_crc);
    put_vint(header, member.stated_size.value_or(member.data.size()));
    put_vint(header, member.directory ? attribute_directory : attribute_archive);
    put32(header, member.unix_time);
    put32(header, member_crc(member));
    put_vint(header, member.unpack_version.value_or(0) | (member.solid ? compression_solid : 0) |
                         static_cast<std::uint64_t>(member.method) << compression_method_shift);
    put_vint(header, host_windows);
    put_vint(header, member.name.size());
    put_text(header, member.name);
    put_bytes(header, extra);
    return block(header);
}

bytes write(const rar_test_archive& archive) {
    bytes out{'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};
    if (archive.encrypted_headers) {
        bytes encryption;
        put_vint(encryption, encryption_type);
        put_vint(encryption, 0);
        put_vint(encryption, 0);  // AES-256
        put_vint(encryption, 0);  // no check value
        encryption.push_back(15);
        encryption.insert(encryption.end(), 16, 0x5A);
        put_bytes(out, block(encryption));
        for (int i = 0; i < 64; ++i) out.push_back(static_cast<std::uint8_t>(i * 37 + 11));
        return out;
    }
    bytes main;
    put_vint(main, main_type);
    put_vint(main, 0);
    put_vint(main, archive.solid ? archive_solid : 0);
    put_bytes(out, block(main));
    for (const rar_test_member& member : archive.members) {
        put_bytes(out, file_block(member));
        put_bytes(out, member.data);
    }
    if (archive.end_block) {
        bytes end;
        put_vint(end, end_type);
        put_vint(end, 0);
        put_vint(end, 0);
        put_bytes(out, block(end));
    }
    return out;
}

}  // namespace rar5

}  // namespace

std::vector<std::uint8_t> write_rar(const rar_test_archive& archive) {
    return archive.rar5 ? rar5::write(archive) : rar4::write(archive);
}
