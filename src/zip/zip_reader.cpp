// Reading of a ZIP archive's structure: the end record that the central
// directory agrees with, the directory's records, and the local headers.
#include "zip_reader.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "byte_order.h"

namespace zip {

using namespace format;

namespace {

constexpr std::size_t window_size = 1 << 16;
constexpr std::uint64_t largest_size = INT64_MAX;

bool fits(std::uint64_t offset, std::uint64_t size, std::uint64_t limit) {
    return offset <= limit && size <= limit - offset;
}

}  // namespace

file_error archive_bytes::read_at(std::uint64_t offset, void* data, std::size_t size) {
    if (size == 0) return offset <= file_.size() ? file_error{} : truncated_data_error();
    if (offset >= held_offset_ && fits(offset - held_offset_, size, held_size_)) {
        std::memcpy(data, held_.get() + (offset - held_offset_), size);
        return {};
    }
    return file_.read_at(offset, data, size);
}

const std::uint8_t* archive_bytes::view(std::uint64_t offset, std::size_t size) {
    if (offset >= held_offset_ && fits(offset - held_offset_, size, held_size_)) {
        return held_.get() + (offset - held_offset_);
    }
    if (!fits(offset, size, file_.size())) return nullptr;
    const std::size_t load = static_cast<std::size_t>(std::min<std::uint64_t>(std::max(size, window_size),
                                                                               file_.size() - offset));
    if (load > held_capacity_) {
        held_.reset(new std::uint8_t[load]);
        held_capacity_ = load;
    }
    held_offset_ = offset;
    held_size_ = load;
    if (file_.read_at(offset, held_.get(), load)) {
        held_size_ = 0;
        return nullptr;
    }
    return held_.get();
}

namespace {

// What one end-record candidate says, once it is known to agree with the file.
struct end_candidate {
    std::uint64_t offset = 0;
    std::array<std::uint8_t, end_record_size> record{};
    std::uint64_t entries = 0;
    std::uint64_t directory_size = 0;
    std::uint64_t stated_directory = 0;
    std::uint64_t directory_offset = 0;  // in the file
    bool zip64 = false;
    std::uint64_t zip64_end_offset = 0;
    std::uint32_t zip64_total_disks = 1;
    bool single_disk = true;

    std::uint64_t end() const { return offset + end_record_size + codec::le16(&record[format::end::comment_length]); }
};

bool has_signature(archive_bytes& bytes, std::uint64_t offset, std::uint32_t signature) {
    std::uint8_t found[4];
    return !bytes.read_at(offset, found, sizeof found) && codec::le32(found) == signature;
}

// The ZIP64 end record that the locator before the end record leads to: where
// the locator says, or, when a stub before the archive moved it, right before the locator.
bool read_zip64_end(archive_bytes& bytes, std::uint64_t locator_offset, end_candidate& end) {
    std::uint8_t locator[zip64_locator_size];
    if (bytes.read_at(locator_offset, locator, sizeof locator)) return false;
    const std::uint64_t stated = codec::le64(locator + locator::end_offset);
    end.zip64_total_disks = codec::le32(locator + locator::total_disks);
    std::uint8_t record[zip64_end_size];
    for (std::uint64_t at : {stated, locator_offset - std::min<std::uint64_t>(locator_offset, zip64_end_size)}) {
        if (!fits(at, zip64_end_size, locator_offset) || bytes.read_at(at, record, sizeof record) ||
            codec::le32(record + zip64_end::signature) != zip64_end_signature ||
            codec::le64(record + zip64_end::record_size) != locator_offset - at - zip64_end::counted_from) {
            continue;
        }
        end.zip64 = true;
        end.zip64_end_offset = at;
        end.entries = codec::le64(record + zip64_end::entries);
        end.directory_size = codec::le64(record + zip64_end::directory_size);
        end.stated_directory = codec::le64(record + zip64_end::directory_offset);
        end.single_disk = codec::le32(locator + locator::end_disk) == 0 && codec::le32(record + zip64_end::disk) == 0 &&
                          codec::le32(record + zip64_end::directory_disk) == 0 &&
                          codec::le64(record + zip64_end::disk_entries) == end.entries && end.zip64_total_disks <= 1;
        return true;
    }
    return false;
}

// Whether the record at `offset` describes a central directory that is where it says.
bool consistent(archive_bytes& bytes, end_candidate& end) {
    const std::uint8_t* record = end.record.data();
    if (end.end() > bytes.size()) return false;
    end.entries = codec::le16(record + end::entries);
    end.directory_size = codec::le32(record + end::directory_size);
    end.stated_directory = codec::le32(record + end::directory_offset);
    end.single_disk = codec::le16(record + end::disk) == 0 && codec::le16(record + end::directory_disk) == 0 &&
                      codec::le16(record + end::disk_entries) == codec::le16(record + end::entries);
    std::uint64_t directory_end = end.offset;
    if (end.offset >= zip64_locator_size &&
        has_signature(bytes, end.offset - zip64_locator_size, zip64_locator_signature)) {
        if (!read_zip64_end(bytes, end.offset - zip64_locator_size, end)) return false;
        directory_end = end.zip64_end_offset;
    }
    if (end.directory_size > directory_end) return false;
    end.directory_offset = directory_end - end.directory_size;
    if (end.stated_directory > end.directory_offset) return false;
    if (end.entries == 0) return end.directory_size == 0;
    return end.directory_size >= central_header_size &&
           has_signature(bytes, end.directory_offset, central_signature);
}

// The end-record candidates among the signatures in the file's last `window` bytes, in file order.
std::vector<end_candidate> end_candidates(archive_bytes& bytes, std::uint64_t window) {
    std::vector<end_candidate> candidates;
    const std::uint64_t tail_size = std::min<std::uint64_t>(bytes.size(), window);
    const std::uint64_t tail_offset = bytes.size() - tail_size;
    const std::uint8_t* tail = bytes.view(tail_offset, static_cast<std::size_t>(tail_size));
    if (tail == nullptr) return candidates;
    const std::uint8_t* const last = tail + (tail_size - end_record_size);
    for (const std::uint8_t* p = tail; p <= last; ++p) {
        p = static_cast<const std::uint8_t*>(std::memchr(p, 'P', static_cast<std::size_t>(last - p) + 1));
        if (p == nullptr) break;
        if (codec::le32(p) != end_signature) continue;
        const std::size_t at = static_cast<std::size_t>(p - tail);
        end_candidate candidate;
        candidate.offset = tail_offset + at;
        std::memcpy(candidate.record.data(), tail + at, end_record_size);
        candidates.push_back(candidate);
    }
    return candidates;
}

// The archive's end record among the signatures in the file's last 64 KiB: a
// consistent one that lies in no other consistent one's comment, the last such.
// A plain archive (one signature near its end, its directory right before it)
// is told from the last 8 KiB alone; anything else is looked for in the whole 64 KiB.
// `ends_the_file` tells whether a signature's record and comment end the file,
// consistent or not.
std::optional<end_candidate> find_end_record(archive_bytes& bytes, bool& ends_the_file) {
    ends_the_file = false;
    if (bytes.size() < end_record_size) return std::nullopt;
    std::vector<end_candidate> candidates = end_candidates(bytes, first_tail_read);
    if (candidates.size() == 1 && consistent(bytes, candidates.front()) &&
        candidates.front().directory_offset == candidates.front().stated_directory) {
        ends_the_file = true;
        return candidates.front();
    }
    if (bytes.size() > first_tail_read) candidates = end_candidates(bytes, end_record_size + max_comment);
    std::optional<end_candidate> chosen;
    std::uint64_t covered_to = 0;  // the end of the comments of the candidates kept so far
    for (end_candidate& candidate : candidates) {
        ends_the_file = ends_the_file || candidate.end() == bytes.size();
        if (candidate.offset < covered_to || !consistent(bytes, candidate)) continue;
        covered_to = std::max(covered_to, candidate.end());
        chosen = candidate;
    }
    return chosen;
}

archive_reading refusal(message_text reason) {
    archive_reading reading;
    reading.reason = std::move(reason);
    return reading;
}

// The ZIP64 extra field's values for the fields that the record leaves at their maximum.
bool read_zip64_extra(const std::uint8_t* extra, std::size_t length, std::uint16_t disk, zip_member& member,
                      std::uint32_t extra_offset) {
    const bool wants_size = member.size == max32;
    const bool wants_compressed = member.compressed_size == max32;
    const bool wants_offset = member.local_offset == max32;
    if (!wants_size && !wants_compressed && !wants_offset && disk != max16) return true;
    for (std::size_t at = 0; at + extra::header_size <= length;) {
        const std::uint16_t id = codec::le16(extra + at + extra::id);
        const std::size_t size = codec::le16(extra + at + extra::length);
        if (at + extra::header_size + size > length) break;
        if (id == zip64_extra_id) {
            std::size_t field = at + extra::header_size;
            const std::size_t end = field + size;
            auto take = [&](std::uint64_t& value) {
                if (field + extra::zip64_value_size > end) return false;
                value = codec::le64(extra + field);
                field += extra::zip64_value_size;
                return true;
            };
            if (wants_size && !take(member.size)) return false;
            if (wants_compressed && !take(member.compressed_size)) return false;
            if (wants_offset) {
                member.zip64_offset_field = static_cast<std::uint32_t>(extra_offset + field);
                if (!take(member.local_offset)) return false;
            }
            return true;
        }
        at += extra::header_size + size;
    }
    return false;
}

// Reads the directory's records; the reason when they disagree with the end record.
message_text read_directory(archive_bytes& bytes, zip_archive& archive, std::uint64_t entries) {
    std::uint64_t at = archive.directory_offset;
    const std::uint64_t end = archive.directory_offset + archive.directory_size;
    // Each record takes 46 bytes at least, so the count bounds what is reserved.
    archive.members.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(entries, archive.directory_size / central_header_size)));
    while (archive.members.size() < entries) {
        if (end - at < central_header_size) return directory_short_text;
        const std::uint8_t* header = bytes.view(at, central_header_size);
        if (header == nullptr || codec::le32(header) != central_signature) return directory_damaged_text;
        const std::size_t name_length = codec::le16(header + central::name_length);
        const std::size_t extra_length = codec::le16(header + central::extra_length);
        const std::uint32_t length = static_cast<std::uint32_t>(central_header_size + name_length + extra_length +
                                                                codec::le16(header + central::comment_length));
        if (end - at < length) return directory_short_text;
        const std::uint8_t* record = bytes.view(at, length);
        if (record == nullptr) return directory_damaged_text;
        zip_member member;
        member.record_offset = at;
        member.record_length = length;
        member.version_made_by = codec::le16(record + central::made_by);
        member.flags = codec::le16(record + central::flags);
        member.method = codec::le16(record + central::method);
        member.dos_time = codec::le16(record + central::time);
        member.dos_date = codec::le16(record + central::date);
        member.crc32 = codec::le32(record + central::crc32);
        member.compressed_size = codec::le32(record + central::compressed_size);
        member.size = codec::le32(record + central::size_field);
        member.external_attributes = codec::le32(record + central::external_attributes);
        member.local_offset = codec::le32(record + central::local_offset);
        member.name.assign(reinterpret_cast<const char*>(record + central_header_size), name_length);
        const std::uint32_t extra_offset = static_cast<std::uint32_t>(central_header_size + name_length);
        if (!read_zip64_extra(record + extra_offset, extra_length, codec::le16(record + central::disk_start), member,
                              extra_offset)) {
            return zip64_field_damaged_text;
        }
        // No file holds 2^63 bytes or more: such a size is damage, not data.
        if (member.size > largest_size || member.compressed_size > largest_size) return member_size_out_of_range_text;
        if (member.local_offset > UINT64_MAX - archive.shift) return member_offset_outside_text;
        member.local_offset += archive.shift;
        archive.members.push_back(std::move(member));
        at += length;
    }
    if (at != end) {
        // A digital signature may close the directory; anything else is not counted by the end record.
        std::uint8_t signature[digital::header_size];
        if (end - at < digital::header_size || bytes.read_at(at, signature, sizeof signature) ||
            codec::le32(signature) != digital_signature || codec::le16(signature + digital::length) != end - at - digital::header_size) {
            return directory_long_text;
        }
    }
    return {};
}

// Orders the members as they lie in the file, and refuses members that overlap
// one another or the directory.
message_text place_members(zip_archive& archive) {
    std::vector<std::size_t> order(archive.members.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return archive.members[a].local_offset < archive.members[b].local_offset;
    });
    archive.first_member = order.empty() ? archive.directory_offset : archive.members[order.front()].local_offset;
    for (std::size_t i = 0; i < order.size(); ++i) {
        zip_member& member = archive.members[order[i]];
        member.span_end = i + 1 < order.size() ? archive.members[order[i + 1]].local_offset : archive.directory_offset;
        if (member.local_offset >= archive.directory_offset) return member_past_directory_text;
        if (member.span_end - member.local_offset < local_header_size ||
            member.compressed_size > member.span_end - member.local_offset - local_header_size) {
            return members_overlap_text;
        }
    }
    return {};
}

}  // namespace

bool begins_with_signature(const std::uint8_t* head, std::size_t length) {
    if (length < 4) return false;
    const std::uint32_t signature = codec::le32(head);
    return signature == format::local_signature || signature == format::end_signature ||
           signature == format::descriptor_signature;
}

archive_reading read_zip_archive(archive_bytes& bytes) {
    bool ends_the_file = false;
    std::optional<end_candidate> end = find_end_record(bytes, ends_the_file);
    // An end record that ends the file, its directory not where it says, is a damaged archive
    // (also behind a self-extractor's stub, which no local header at offset 0 tells).
    if (!end) return refusal(ends_the_file ? directory_damaged_text : not_an_archive);
    if (!end->single_disk) return refusal(several_disks_text);
    zip_archive archive;
    archive.file_size = bytes.size();
    archive.shift = end->directory_offset - end->stated_directory;
    archive.directory_offset = end->directory_offset;
    archive.directory_size = end->directory_size;
    archive.end_offset = end->offset;
    archive.end_record = end->record;
    archive.comment_length = codec::le16(&end->record[format::end::comment_length]);
    archive.zip64 = end->zip64;
    archive.zip64_end_offset = end->zip64_end_offset;
    archive.zip64_total_disks = end->zip64_total_disks;
    message_text reason = read_directory(bytes, archive, end->entries);
    if (reason.empty()) reason = place_members(archive);
    if (!reason.empty()) return refusal(reason);
    archive_reading reading;
    reading.archive = std::move(archive);
    return reading;
}

std::optional<member_data> read_local_header(archive_bytes& bytes, const zip_member& member, message_text& reason) {
    std::uint8_t header[local_header_size];
    if (bytes.read_at(member.local_offset, header, sizeof header) || codec::le32(header) != local_signature) {
        reason = local_header_damaged_text;
        return std::nullopt;
    }
    member_data data;
    data.header_offset = member.local_offset;
    data.data_offset =
        member.local_offset + local_header_size + codec::le16(header + local::name_length) + codec::le16(header + local::extra_length);
    if (data.data_offset > member.span_end || member.compressed_size > member.span_end - data.data_offset) {
        reason = local_header_damaged_text;
        return std::nullopt;
    }
    return data;
}

namespace {

bool same_name(std::string_view local, std::string_view central) {
    if (local.size() != central.size()) return false;
    for (std::size_t i = 0; i < local.size(); ++i) {
        const bool separators = (local[i] == '/' || local[i] == '\\') && (central[i] == '/' || central[i] == '\\');
        if (local[i] != central[i] && !separators) return false;
    }
    return true;
}

// The local header's CRC and sizes against the central record's; sizes at
// their maximum are in the local ZIP64 extra field, which holds both.
bool local_sizes_agree(archive_bytes& bytes, const zip_member& member, const std::uint8_t* header) {
    std::uint64_t compressed = codec::le32(header + local::compressed_size);
    std::uint64_t size = codec::le32(header + local::size_field);
    if (compressed == max32 || size == max32) {
        const std::size_t extra_length = codec::le16(header + local::extra_length);
        std::vector<std::uint8_t> extra_field(extra_length);
        if (bytes.read_at(member.local_offset + local_header_size + codec::le16(header + local::name_length), extra_field.data(), extra_length)) {
            return false;
        }
        // The local field holds both sizes, read as the central directory's are.
        zip_member local_sizes;
        local_sizes.size = max32;
        local_sizes.compressed_size = max32;
        if (!read_zip64_extra(extra_field.data(), extra_length, 0, local_sizes, 0)) return false;
        size = local_sizes.size;
        compressed = local_sizes.compressed_size;
    }
    return codec::le32(header + local::crc32) == member.crc32 && compressed == member.compressed_size && size == member.size;
}

}  // namespace

message_text check_local_headers(archive_bytes& bytes, const zip_archive& archive,
                                const std::function<bool(const zip_member&)>& skip) {
    std::string local_name;
    for (const zip_member& member : archive.members) {
        if (skip && skip(member)) continue;
        // Read piece by piece: held windows would read a small archive whole.
        std::uint8_t header[local_header_size];
        if (bytes.read_at(member.local_offset, header, sizeof header) || codec::le32(header) != local_signature) {
            return local_header_damaged_text;
        }
        local_name.resize(codec::le16(header + local::name_length));
        if (bytes.read_at(member.local_offset + local_header_size, local_name.data(), local_name.size()) ||
            !same_name(local_name, member.name)) {
            return local_name_differs_text + as_value(member.name) + own_words(")");
        }
        if (codec::le16(header + local::method) != member.method) {
            return local_method_differs_text + as_value(member.name) + own_words(")");
        }
        // Without a data descriptor the local header's CRC and sizes are the member's own, and a
        // rewrite copies them: ones that disagree with the central record are damage.
        if ((codec::le16(header + local::flags) & flag_data_descriptor) == 0 && !local_sizes_agree(bytes, member, header)) {
            return local_sizes_differ_text + as_value(member.name) + own_words(")");
        }
    }
    return {};
}

}  // namespace zip
