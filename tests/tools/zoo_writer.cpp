// The ZOO writer: each entry is laid down with its data right after it; the
// offset of the next entry is known once the data's size is.
#include "zoo_writer.h"

#include "crc.h"
#include "lzd_encoder.h"

namespace {

constexpr std::uint32_t zoo_tag = 0xFDC4A7DC;
constexpr char header_text[] = "ZOO 2.10 Archive.\x1a";
constexpr std::size_t header_text_size = 20;
constexpr std::uint8_t no_time_zone = 127;
constexpr std::uint16_t unix_system = 0;
constexpr std::size_t short_name_field = 13;
constexpr std::size_t dir_crc_at = 54;

void put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void put_text(std::vector<std::uint8_t>& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

void write_archive_header(std::vector<std::uint8_t>& out) {
    std::string text(header_text);
    text.resize(header_text_size, '\0');
    put_text(out, text);
    put32(out, zoo_tag);
    put32(out, zoo_writer_first_entry);
    put32(out, static_cast<std::uint32_t>(-static_cast<std::int32_t>(zoo_writer_first_entry)));
    out.push_back(2);  // the version that made it
    out.push_back(0);
    out.push_back(1);  // archive header type
    put32(out, 0);     // archive comment: none
    put16(out, 0);
    out.push_back(0);  // version data
}

// A name field's bytes: the text and its NUL, or nothing for no name.
std::string counted(const std::string& name) { return name.empty() ? std::string() : name + '\0'; }

// The directory entry of a member put at `at`, its data right after it; or the closing entry.
std::vector<std::uint8_t> entry_bytes(const zoo_member& member, std::uint32_t at, bool closing) {
    const std::string long_name = counted(member.long_name);
    const std::string directory = counted(member.directory);
    const std::size_t variable_size = closing ? 0 : 2 + long_name.size() + directory.size() + 2;
    const std::uint32_t data_at = static_cast<std::uint32_t>(at + zoo_writer_fixed_entry_size + variable_size);
    const std::uint32_t next = closing ? 0 : static_cast<std::uint32_t>(data_at + member.packed.size());
    std::vector<std::uint8_t> out;
    put32(out, zoo_tag);
    out.push_back(2);  // entry type
    out.push_back(member.method);
    put32(out, next);
    put32(out, closing ? 0 : data_at);
    put16(out, member.dos_date);
    put16(out, member.dos_time);
    put16(out, member.crc);
    put32(out, member.original_size);
    put32(out, static_cast<std::uint32_t>(member.packed.size()));
    out.push_back(member.method == 2 ? 2 : 1);  // the version needed to extract
    out.push_back(member.method == 2 ? 1 : 0);
    out.push_back(member.deleted ? 1 : 0);
    out.push_back(0);  // file structure
    put32(out, 0);     // comment: none
    put16(out, 0);
    std::string short_name = member.short_name.substr(0, short_name_field - 1);
    short_name.resize(short_name_field, '\0');
    put_text(out, short_name);
    put16(out, static_cast<unsigned>(variable_size));
    out.push_back(no_time_zone);
    put16(out, 0);  // the entry's CRC, set below
    if (!closing) {
        out.push_back(static_cast<std::uint8_t>(long_name.size()));
        out.push_back(static_cast<std::uint8_t>(directory.size()));
        put_text(out, long_name);
        put_text(out, directory);
        put16(out, unix_system);
    }
    const std::uint16_t entry_crc = codec::crc16_of(out.data(), out.size());
    out[dir_crc_at] = static_cast<std::uint8_t>(entry_crc);
    out[dir_crc_at + 1] = static_cast<std::uint8_t>(entry_crc >> 8);
    return out;
}

zoo_member member_of(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    zoo_member member;
    member.short_name = name;
    member.original_size = static_cast<std::uint32_t>(bytes.size());
    member.crc = codec::crc16_of(bytes.data(), bytes.size());
    member.dos_date = (14 << 9) | (7 << 5) | 4;  // 1994-07-04
    member.dos_time = (12 << 11) | (30 << 5) | 5;  // 12:30:10
    return member;
}

}  // namespace

zoo_member stored_zoo_member(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    zoo_member member = member_of(name, bytes);
    member.packed = bytes;
    return member;
}

zoo_member lzd_zoo_member(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    zoo_member member = member_of(name, bytes);
    member.method = 1;
    member.packed = lzd_encode(bytes);
    return member;
}

zoo_member packed_zoo_member(const std::string& name, const std::vector<std::uint8_t>& bytes, std::uint8_t method,
                             const std::vector<std::uint8_t>& packed) {
    zoo_member member = member_of(name, bytes);
    member.method = method;
    member.packed = packed;
    return member;
}

std::vector<std::uint8_t> write_zoo_archive(const std::vector<zoo_member>& members) {
    std::vector<std::uint8_t> out;
    write_archive_header(out);
    for (const zoo_member& member : members) {
        const std::vector<std::uint8_t> entry = entry_bytes(member, static_cast<std::uint32_t>(out.size()), false);
        out.insert(out.end(), entry.begin(), entry.end());
        out.insert(out.end(), member.packed.begin(), member.packed.end());
    }
    const std::vector<std::uint8_t> closing = entry_bytes(zoo_member{}, static_cast<std::uint32_t>(out.size()), true);
    out.insert(out.end(), closing.begin(), closing.end());
    return out;
}
