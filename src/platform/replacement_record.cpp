// The record of a copy in place written and parsed, and the proofs that a
// file of the replacements' names is this user's own.
#include "replacement_record.h"

#include <algorithm>

#include "platform_texts.h"
#include "replacement_names.h"

namespace {

// Lowest byte first, whatever the machine's own order: 0x0102 in 4 bytes is 02 01 00 00.
void put_number(std::string& out, std::uint64_t value, int bytes = 8) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The cast keeps a byte of 0x80 or more from being sign-extended over the bits already read.
// Nothing checks the range here, so the caller must know that `at + size` lies within `bytes`.
std::uint64_t number_at(std::string_view bytes, std::size_t at, int size = 8) {
    std::uint64_t value = 0;
    for (int i = size; i-- > 0;) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// R3: a name of the record's own directory.
bool plain_name(std::string_view name) {
    // The count 4 is needed because the set holds a NUL, at which a plain literal would end.
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0:", 4)) ==
                                                                  std::string_view::npos;
}

// R1 and R6: what a record's and a temporary's file must be, in the order
// their refusals are told.
constexpr entry_rule<const own_text*> record_file_rules[] = {
    {regular_file, &not_plain_file_text},
    {single_link, &several_links_text},
    {users_own_file, &not_users_own_text},
    {private_file, &not_private_mode_text},
};
constexpr entry_rule<const own_text*> temporary_file_rules[] = {
    {regular_file, &not_plain_file_text},
    {single_link, &several_links_text},
};

}  // namespace

std::uint64_t piece_end(std::uint64_t at, std::uint64_t old_length, std::uint64_t new_length) {
    // With old length 10000 and new length 6000 the pieces end at 4096, 6000, 8192 and 10000. A
    // length cuts only while `at` is before it, so the end is past `at` and a loop over the pieces
    // moves on.
    std::uint64_t end = (at / record_unit + 1) * record_unit;
    if (at < old_length) end = std::min(end, old_length);
    if (at < new_length) end = std::min(end, new_length);
    return end;
}

std::uint64_t old_pieces(std::uint64_t old_length, std::uint64_t new_length) {
    // Must agree with piece_end: 10000 bytes make 3 units, and a new length of 6000 cuts the
    // second in two, so 4 pieces. A new length of 8192 falls on a unit's end and adds none, nor
    // does one at or past the old end.
    const std::uint64_t units = (old_length + record_unit - 1) / record_unit;
    const bool new_end_within_a_unit = new_length < old_length && new_length % record_unit != 0;
    return units + (new_end_within_a_unit ? 1 : 0);
}

std::uint64_t piece_hash(const hash_key& run_key, std::uint64_t index, const void* data, std::size_t size) {
    keyed_hasher hasher(run_key);
    // The index is part of the hash, so equal bytes at two places give different hashes and one
    // piece cannot pass for another.
    hasher.add_number(index);
    hasher.add(data, size);
    return hasher.finish();
}

std::string record_bytes(const copy_record& record, const hash_key& run_key) {
    std::string out(record_heading);
    // The order is the layout: parse_record reads these back as numbers[0] to numbers[12]. The
    // tenth tells whether a time follows; without one both its parts are 0. The last is always 0,
    // and parsing refuses anything else.
    for (std::uint64_t value :
         {record.directory.device, record.directory.inode, record.archive_key.device, record.archive_key.inode,
          record.new_version_key.device, record.new_version_key.inode, record.old_length, record.new_length,
          record.new_version_hash, std::uint64_t{record.modified.has_value()},
          static_cast<std::uint64_t>(record.modified ? record.modified->tv_sec : 0),
          static_cast<std::uint64_t>(record.modified ? record.modified->tv_nsec : 0), std::uint64_t{0}}) {
        put_number(out, value);
    }
    put_number(out, record.archive_name.size(), 4);
    put_number(out, record.new_version_name.size(), 4);
    out += record.archive_name;
    out += record.new_version_name;
    for (std::uint64_t hash : record.old_piece_hashes) put_number(out, hash);
    // The check covers all that `out` holds at this point, so it must be appended last.
    put_number(out, keyed_hash(run_key, out.data(), out.size()));
    return out;
}

record_reading parse_record(std::string_view bytes, const std::string& name, const entry_facts& facts,
                            const file_key& directory, const hash_key& run_key) {
    record_reading reading;
    // The file is judged before its bytes. A refusal here leaves `incomplete` false, so a file not
    // proven ours is never taken for a killed run's record.
    if ((reading.reason = record_file_refusal(name, facts, run_key)) != nullptr) return reading;
    // From here on the file is proven ours (R1): bytes that do not hold are R5's.
    reading.incomplete = true;
    reading.reason = &record_incomplete_text;
    // At least 120 + 8 = 128 bytes, which keeps the reads at fixed places below within `bytes`.
    if (bytes.size() < record_fixed_size + record_check_size || bytes.size() > largest_record ||
        bytes.substr(0, record_heading.size()) != record_heading) {
        return reading;
    }
    const std::size_t checked = bytes.size() - record_check_size;
    if (number_at(bytes, checked) != keyed_hash(run_key, bytes.data(), checked)) {
        reading.reason = &record_check_failed_text;
        return reading;
    }
    copy_record record;
    std::uint64_t numbers[record_numbers];
    for (std::size_t i = 0; i < record_numbers; ++i) numbers[i] = number_at(bytes, record_heading.size() + 8 * i);
    record.directory = {numbers[0], numbers[1]};
    record.archive_key = {numbers[2], numbers[3]};
    record.new_version_key = {numbers[4], numbers[5]};
    record.old_length = numbers[6];
    record.new_length = numbers[7];
    record.new_version_hash = numbers[8];
    // This return and the two below leave `incomplete` true and the reason at
    // record_incomplete_text, though the check held.
    if (numbers[9] > 1 || numbers[11] >= 1000000000 || numbers[12] != 0) return reading;
    if (numbers[9] == 1) {
        timespec when{};
        // Through the signed type a time before 1970 comes back as it was: -1 is stored as 64 one
        // bits.
        when.tv_sec = static_cast<std::time_t>(static_cast<std::int64_t>(numbers[10]));
        when.tv_nsec = static_cast<long>(numbers[11]);
        record.modified = when;
    }
    const std::uint64_t archive_length = number_at(bytes, record_names_at, 4);
    const std::uint64_t new_length = number_at(bytes, record_names_at + 4, 4);
    // These limits come before the sum below, so that it cannot overflow and the hashes stay
    // within some 16 MiB.
    if (archive_length > longest_record_name || new_length > longest_record_name ||
        record.old_length > largest_copy_in_place) {
        return reading;
    }
    const std::uint64_t pieces = old_pieces(record.old_length, record.new_length);
    // The length must fit exactly, with nothing left over: names of 10 and 32 bytes and 4 pieces
    // need 120 + 10 + 32 + 32 = 194 bytes before the check. The reads below rely on it.
    if (checked != record_fixed_size + archive_length + new_length + 8 * pieces) return reading;
    record.archive_name = std::string(bytes.substr(record_fixed_size, archive_length));
    record.new_version_name = std::string(bytes.substr(record_fixed_size + archive_length, new_length));
    for (std::uint64_t i = 0; i < pieces; ++i) {
        record.old_piece_hashes.push_back(number_at(bytes, record_fixed_size + archive_length + new_length + 8 * i));
    }
    // Whole and checked: what follows is no more a matter of a killed run.
    reading.incomplete = false;
    if (record.directory != directory) {
        reading.reason = &record_other_directory_text;
    } else if (!plain_name(record.archive_name) || !plain_name(record.new_version_name) ||
               !is_replacement_file(record.new_version_name) || is_record_name(record.new_version_name) ||
               is_replacement_file(record.archive_name)) {
        reading.reason = &record_bad_name_text;
    } else {
        // The reason is cleared just where the record is set, so a caller may test either.
        reading.reason = nullptr;
        reading.record = std::move(record);
    }
    return reading;
}

const own_text* record_file_refusal(const std::string& name, const entry_facts& facts, const hash_key& run_key) {
    if (const own_text* refusal = first_refusal(facts, record_file_rules)) return refusal;
    // The tag is bound to the record prefix as well as to the file's device and inode, so a
    // temporary renamed to a record's name is refused.
    if (!name_is_tagged_for(name, record_prefix, facts.key, run_key)) return &name_not_bound_text;
    return nullptr;
}

const own_text* temporary_file_refusal(const std::string& name, const entry_facts& facts, const hash_key& run_key) {
    if (const own_text* refusal = first_refusal(facts, temporary_file_rules)) return refusal;
    // A record's tagged name is refused here by its length alone, being 5 characters longer than a
    // temporary's.
    if (!name_is_tagged_for(name, temporary_prefix, facts.key, run_key)) return &name_not_bound_text;
    return nullptr;
}
