// Fuzz target: the built-in add of FILE_ID.DIZ over any archive bytes. Either
// it is refused and the archive stays byte for byte, or our reader reads the
// result back with every old member (its bytes as they were) and the new
// FILE_ID.DIZ, and the comment is the description.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "builtin_archiver.h"
#include "fuzz_support.h"
#include "member_decoder.h"
#include "description_member.h"
#include "zip_reader.h"

namespace {

const std::string description = "FUZZ 1.0 - a description\r\n\x1a after the text";

void write_file(const char* name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) std::abort();
}

std::string read_file(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::optional<zip::zip_archive> read_archive(const input_file& file, zip::archive_bytes& bytes) {
    if (!file.is_open()) return std::nullopt;
    return zip::read_zip_archive(bytes).archive;
}

std::string span_of(const std::string& bytes, const zip::zip_member& member) {
    return bytes.substr(member.local_offset, member.span_end - member.local_offset);
}

// The result holds every old member with the same span, then the new FILE_ID.DIZ.
void check_result(const std::string& old_bytes, const std::string& new_bytes) {
    input_file old_file, new_file;
    old_file.open("OLD");
    new_file.open("A.ZIP");
    zip::archive_bytes old_view(old_file), new_view(new_file);
    std::optional<zip::zip_archive> old = read_archive(old_file, old_view);
    std::optional<zip::zip_archive> changed = read_archive(new_file, new_view);
    if (!old || !changed || changed->members.empty()) std::abort();
    std::size_t at = 0;
    for (const zip::zip_member& member : old->members) {
        if (is_description_name(member.name)) continue;
        if (at >= changed->members.size() - 1) std::abort();
        const zip::zip_member& kept = changed->members[at++];
        if (kept.name != member.name || span_of(new_bytes, kept) != span_of(old_bytes, member)) std::abort();
    }
    const zip::zip_member& added = changed->members.back();
    if (at != changed->members.size() - 1 || added.name != "FILE_ID.DIZ") std::abort();
    message_text reason;
    std::optional<zip::member_data> place = zip::read_local_header(new_view, added, reason);
    if (!place) std::abort();
    byte_vector stored(added.compressed_size);
    if (new_view.read_at(place->data_offset, stored.data(), stored.size())) std::abort();
    const zip::member_coding coding{added.method, added.flags, static_cast<std::size_t>(added.size), added.crc32};
    codec::decode_result decoded = zip::decode_member(coding, stored.data(), stored.size());
    if (std::string(decoded.bytes.begin(), decoded.bytes.end()) != description) std::abort();
    const std::string comment = description.substr(0, description.find('\x1a'));
    if (new_bytes.compare(changed->end_offset + 22, changed->comment_length, comment) != 0 ||
        changed->comment_length != comment.size()) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enter_work_directory();
    const std::string old_bytes(reinterpret_cast<const char*>(data), size);
    write_file("A.ZIP", old_bytes);
    write_file("OLD", old_bytes);
    write_file("FILE_ID.DIZ", description);
    operation_result result;
    {
        archive_file archive("A.ZIP");
        archive.open(lock_mode::exclusive);
        result = builtin_add_description(archive, {});
    }
    const std::string new_bytes = read_file("A.ZIP");
    if (!result.ok && new_bytes != old_bytes) std::abort();
    if (result.ok) check_result(old_bytes, new_bytes);
    if (entries_here() != 3) std::abort();  // no temporary file left
    unlink("OLD");
    unlink("A.ZIP");
    return 0;
}
