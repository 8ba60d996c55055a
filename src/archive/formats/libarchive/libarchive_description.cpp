// The reading loops. 7z: libarchive lists the members and decodes the
// description. RAR and CAB: our own walk finds the member and what
// libarchive does not tell or check, libarchive decodes it; a stored RAR
// 1.5-4.x member is copied and its CRC checked here.
#include "libarchive_description.h"

#include <archive_entry.h>

#include <algorithm>
#include <optional>

#include "archive_signatures.h"
#include "cab_structure.h"
#include "crc.h"
#include "libarchive_errors.h"
#include "libarchive_input.h"
#include "rar_headers.h"
#include "seven_zip_headers.h"

namespace {

constexpr std::size_t read_chunk = 16 * 1024;
// The most data decoded before the description in a solid stream, where
// passing a member means decoding it: an upload of a few kilobytes could
// make a run decode gigabytes of zeros into a window as large. 7z is
// taken as solid, as 7-Zip writes it unless told otherwise.
constexpr std::uint64_t max_solid_prefix = 64 * 1024 * 1024;
constexpr const char* solid_prefix_too_large = "more than 64 MiB to decode before it";
// The headers hide the names: no one can tell whether the archive holds a description.
constexpr const char* encrypted_names = "noms chiffr\x82s";
// libarchive holds a 7z's whole header and some 83 bytes a member (measured:
// 26 MB for 200,000 members of short names, 50 MB with names of 64
// characters): it is given an archive only when that stays within the
// budget, so that a run stays under 32 MiB.
constexpr std::uint64_t libarchive_list_budget = 24 * 1024 * 1024;
constexpr std::uint64_t libarchive_bytes_per_member = 96;
constexpr const char* member_list_too_large = "liste des membres trop grande";
// RAR 1.5-4.x: the version needed to unpack that libarchive's decoder reads.
constexpr unsigned rar29_version = 29;

bool is_rar(libarchive_format format) { return format == libarchive_format::rar4 || format == libarchive_format::rar5; }

rar_generation generation_of(libarchive_format format) {
    return format == libarchive_format::rar4 ? rar_generation::rar4 : rar_generation::rar5;
}

std::string entry_name(archive_entry* entry) {
    const char* name = archive_entry_pathname_utf8(entry);
    if (name == nullptr) name = archive_entry_pathname(entry);
    return name != nullptr ? name : "";
}

// A member with data: not a directory nor a link (a 7z member written from a
// pipe may carry the pipe's file type).
bool has_data(archive_entry* entry) {
    const auto type = archive_entry_filetype(entry);
    return type != AE_IFDIR && type != AE_IFLNK && archive_entry_hardlink(entry) == nullptr && archive_entry_symlink(entry) == nullptr;
}

bool is_description_entry(archive_entry* entry) { return has_data(entry) && is_description_name(entry_name(entry)); }

// Why libarchive cannot read a RAR member that our walk found, before it tries.
std::optional<std::string> rar_member_unsupported(rar_generation generation, const rar_file_header& member) {
    if (member.encrypted) return "encrypted";
    if (generation == rar_generation::rar4) {
        if (member.stored) return std::nullopt;
        // libarchive stops at the header of a member that continues a solid stream.
        if (member.solid) return "solid RAR not supported";
        if (member.unpack_version == rar29_version) return std::nullopt;
        if (member.unpack_version == 15) return "method RAR 1.5 not supported";
        if (member.unpack_version == 20 || member.unpack_version == 26) return "method RAR 2.0 not supported";
        return "method RAR version " + std::to_string(member.unpack_version) + " not supported";
    }
    // RAR 5 keeps the RAR 7 algorithm as version 1, which libarchive 3.6 does not know.
    if (!member.stored && member.unpack_version != 0) return "method RAR 7 not supported";
    return std::nullopt;
}

// The entry's data, at most `bound` bytes and one more: a longer one is too large.
description_lookup read_bounded(archive* reader, std::size_t bound) {
    description_lookup lookup = lookup_with_status(lookup_status::found);
    std::uint8_t chunk[read_chunk];
    for (;;) {
        const std::size_t wanted = std::min(sizeof chunk, bound + 1 - lookup.text.size());
        const la_ssize_t got = archive_read_data(reader, chunk, wanted);
        if (got < 0) {
            const char* text = archive_error_string(reader);
            return lookup_with_status(lookup_status::unreadable, member_failure_reason(text != nullptr ? text : ""));
        }
        if (got == 0) return lookup;
        lookup.text.insert(lookup.text.end(), chunk, chunk + got);
        if (lookup.text.size() > bound) return lookup_with_status(lookup_status::unreadable, "too large");
    }
}

// Reads the data of the entry just listed to its end. libarchive 3.6.2 fails
// to skip a 7z member of a solid stream whose size is a multiple of 64 KiB
// ("Truncated 7-Zip file body" at the next member), which reading passes.
bool read_to_its_end(archive* reader) {
    std::uint8_t chunk[read_chunk];
    for (;;) {
        const la_ssize_t got = archive_read_data(reader, chunk, sizeof chunk);
        if (got <= 0) return got == 0;
    }
}

// Reads the entry that libarchive has just listed; `rar_member` is our walk's
// header for it, when the archive is a RAR.
description_lookup read_entry(archive* reader, archive_entry* entry, const rar_file_header* rar_member, std::size_t bound,
                              unix_to_local_dos_time to_local) {
    if (archive_entry_is_encrypted(entry)) return lookup_with_status(lookup_status::unreadable, "encrypted");
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > static_cast<la_int64_t>(bound)) {
        return lookup_with_status(lookup_status::unreadable, "too large");
    }
    description_lookup lookup = read_bounded(reader, bound);
    if (lookup.status != lookup_status::found) return lookup;
    // libarchive 3.6 leaves the CRC of a stored RAR 5 member unchecked.
    if (rar_member != nullptr && rar_member->has_crc &&
        codec::crc32_of(lookup.text.data(), lookup.text.size()) != rar_member->crc) {
        return lookup_with_status(lookup_status::unreadable, "damaged (CRC)");
    }
    if (rar_member != nullptr && rar_member->has_dos_time) {
        lookup.dos_date = rar_member->dos_date;
        lookup.dos_time = rar_member->dos_time;
    } else if (to_local != nullptr && archive_entry_mtime_is_set(entry)) {
        if (!to_local(static_cast<std::int64_t>(archive_entry_mtime(entry)), lookup.dos_date, lookup.dos_time)) {
            lookup.dos_date = lookup.dos_time = 0;
        }
    }
    return lookup;
}

// Whether libarchive failed while it read the member's data: its state is
// then not to be trusted for another member (its CAB reader of 3.6 crashes
// on the next member after some damaged blocks).
bool library_failed(const description_lookup& lookup) {
    return lookup.status == lookup_status::unreadable && lookup.reason != "encrypted" && lookup.reason != "too large";
}

// A header that libarchive could not read, before the description was found.
description_lookup listing_failure(archive* reader, const std::string& error) {
    if (archive_read_has_encrypted_entries(reader) > 0 || member_failure_reason(error) == "encrypted") {
        return lookup_with_status(lookup_status::unreadable, "encrypted");
    }
    return lookup_with_status(lookup_status::archive_damaged, shortened_error(error));
}

// 7z: our walk finds the member and what reaching it costs, or that there
// is none, before libarchive reads anything; libarchive lists the members
// before it (reading each to its end, see read_to_its_end) and decodes it.
description_lookup read_seven_zip_description(const byte_source& bytes, archive_start start, unix_to_local_dos_time to_local) {
    const seven_zip_walk walk = walk_seven_zip_headers(bytes, start.offset);
    switch (walk.end) {
    case seven_zip_walk_end::listed: break;
    case seven_zip_walk_end::encrypted_names: return lookup_with_status(lookup_status::archive_damaged, encrypted_names);
    case seven_zip_walk_end::too_large:
    case seven_zip_walk_end::unsupported:
    case seven_zip_walk_end::damaged: return lookup_with_status(lookup_status::archive_damaged, walk.reason);
    }
    if (!walk.description) return lookup_with_status(lookup_status::absent);
    if (walk.description_encrypted) return lookup_with_status(lookup_status::unreadable, "encrypted");
    if (walk.description_size > max_description_size) return lookup_with_status(lookup_status::unreadable, "too large");
    if (walk.decoded_before > max_solid_prefix) return lookup_with_status(lookup_status::unreadable, solid_prefix_too_large);
    if (walk.header_size + walk.members * libarchive_bytes_per_member > libarchive_list_budget) {
        return lookup_with_status(lookup_status::unreadable, member_list_too_large);
    }
    libarchive_input input(bytes, start);
    if (!input.opened()) return lookup_with_status(lookup_status::archive_damaged, shortened_error(input.error()));
    for (std::uint64_t at = 0;; ++at) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(input.handle(), &entry);
        if (status == ARCHIVE_EOF) return lookup_with_status(lookup_status::unreadable, "damaged");
        if (status < ARCHIVE_WARN) return listing_failure(input.handle(), input.error());
        if (at == *walk.description) {
            // libarchive must see the member our walk found.
            if (!is_description_entry(entry)) return lookup_with_status(lookup_status::unreadable, "damaged");
            return read_entry(input.handle(), entry, nullptr, max_description_size, to_local);
        }
        if (!read_to_its_end(input.handle())) return listing_failure(input.handle(), input.error());
    }
}

// libarchive's entry `index`, which must be the description member: its data
// read by read_entry; `rar_member` as there.
description_lookup read_indexed_entry(libarchive_input& input, std::size_t index, const rar_file_header* rar_member,
                                      unix_to_local_dos_time to_local) {
    if (!input.opened()) return lookup_with_status(lookup_status::unreadable, member_failure_reason(input.error()));
    for (std::size_t at = 0;; ++at) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(input.handle(), &entry);
        if (status == ARCHIVE_EOF) return lookup_with_status(lookup_status::unreadable, "damaged");
        if (status < ARCHIVE_WARN) return lookup_with_status(lookup_status::unreadable, member_failure_reason(input.error()));
        if (at < index) continue;
        // libarchive must see the member our walk found.
        if (!is_description_entry(entry)) return lookup_with_status(lookup_status::unreadable, "damaged");
        return read_entry(input.handle(), entry, rar_member, max_description_size, to_local);
    }
}

// CAB: our walk finds the member and checks its blocks; it keeps the MS-DOS time itself.
description_lookup read_cab_description(const byte_source& bytes) {
    const cab_walk walk = walk_cab_files(bytes);
    if (!walk.found_description) {
        return walk.broken.empty() ? lookup_with_status(lookup_status::absent) : lookup_with_status(lookup_status::archive_damaged, walk.broken);
    }
    const cab_file_entry& member = walk.files.back();
    if (member.size > max_description_size) return lookup_with_status(lookup_status::unreadable, "too large");
    const std::string blocks = check_cab_member_blocks(bytes, member);
    if (!blocks.empty()) return lookup_with_status(lookup_status::unreadable, blocks);
    libarchive_input input(bytes, {libarchive_format::cab, 0});
    description_lookup lookup = read_indexed_entry(input, walk.files.size() - 1, nullptr, nullptr);
    if (lookup.status == lookup_status::found) {
        lookup.dos_date = member.dos_date;
        lookup.dos_time = member.dos_time;
    }
    return lookup;
}

// A stored RAR 1.5-4.x member, copied from the file and checked. libarchive
// is not asked: it refuses the main header of the RAR 1.5-2.x archives that
// keep their comment in it, and a member named as the one before it.
description_lookup read_stored_rar4_member(const byte_source& bytes, const rar_file_header& member, std::size_t bound) {
    if (member.packed_size > bound || member.unpacked_size > bound) return lookup_with_status(lookup_status::unreadable, "too large");
    description_lookup lookup = lookup_with_status(lookup_status::found);
    lookup.text.resize(static_cast<std::size_t>(member.packed_size));
    if (!bytes.read_at(member.data_offset, lookup.text.data(), lookup.text.size())) {
        return lookup_with_status(lookup_status::unreadable, "damaged");
    }
    if (codec::crc32_of(lookup.text.data(), lookup.text.size()) != member.crc) return lookup_with_status(lookup_status::unreadable, "damaged (CRC)");
    if (member.packed_size != member.unpacked_size) return lookup_with_status(lookup_status::unreadable, "damaged");
    lookup.dos_date = member.dos_date;
    lookup.dos_time = member.dos_time;
    return lookup;
}

// What a solid stream decodes before its last member, the description:
// the members since the last one that starts the stream anew.
std::uint64_t solid_prefix(const std::vector<rar_file_header>& files) {
    std::uint64_t passed = 0;
    for (std::size_t i = 0; i + 1 < files.size(); ++i) {
        if (!files[i].solid) passed = 0;
        passed += files[i].unpacked_size;  // whatever the member's type: a directory's data is decoded too
    }
    return passed;
}

bool is_stored_rar4(rar_generation generation, const rar_file_header& member) {
    return generation == rar_generation::rar4 && member.stored && !member.encrypted;
}

// RAR: our walk finds the member and its index; libarchive reads the headers
// before it in turn (a solid stream needs them) and decodes it.
description_lookup read_rar_description(const byte_source& bytes, archive_start start, unix_to_local_dos_time to_local) {
    const rar_generation generation = generation_of(start.format);
    const rar_walk walk = walk_rar_headers(bytes, start.offset, generation, true);
    if (walk.end == rar_walk_end::encrypted_headers) return lookup_with_status(lookup_status::archive_damaged, encrypted_names);
    if (walk.end == rar_walk_end::damaged) return lookup_with_status(lookup_status::archive_damaged, walk.reason);
    if (walk.end == rar_walk_end::complete) return lookup_with_status(lookup_status::absent);
    const rar_file_header& member = walk.files.back();
    if (std::optional<std::string> reason = rar_member_unsupported(generation, member)) {
        return lookup_with_status(lookup_status::unreadable, *reason);
    }
    if (is_stored_rar4(generation, member)) return read_stored_rar4_member(bytes, member, max_description_size);
    if (member.solid && solid_prefix(walk.files) > max_solid_prefix) {
        return lookup_with_status(lookup_status::unreadable, solid_prefix_too_large);
    }
    libarchive_input input(bytes, start);
    return read_indexed_entry(input, walk.files.size() - 1, &member, to_local);
}

// Every member of a RAR archive, in our walk's order, with libarchive's
// listing kept in step for the members it decodes.
archive_decoding decode_every_rar_member(const byte_source& bytes, archive_start start, std::size_t bound) {
    archive_decoding decoding;
    const rar_generation generation = generation_of(start.format);
    const rar_walk walk = walk_rar_headers(bytes, start.offset, generation, false);
    libarchive_input input(bytes, start);
    bool listing = input.opened();
    std::string listing_error = input.error();
    for (const rar_file_header& file : walk.files) {
        archive_entry* entry = nullptr;
        if (listing) {
            const int status = archive_read_next_header(input.handle(), &entry);
            if (status < ARCHIVE_WARN || status == ARCHIVE_EOF) {
                listing = false;
                listing_error = status == ARCHIVE_EOF ? std::string("damaged") : input.error();
            }
        }
        if (file.directory) continue;
        decoded_member member{listing ? entry_name(entry) : file.name, {}};
        if (!listing) std::replace(member.name.begin(), member.name.end(), '\\', '/');
        if (std::optional<std::string> reason = rar_member_unsupported(generation, file)) {
            member.result = lookup_with_status(lookup_status::unreadable, *reason);
        } else if (is_stored_rar4(generation, file)) {
            member.result = read_stored_rar4_member(bytes, file, bound);
        } else if (!listing) {
            member.result = lookup_with_status(lookup_status::unreadable, member_failure_reason(listing_error));
        } else if (!has_data(entry)) {
            continue;
        } else {
            member.result = read_entry(input.handle(), entry, &file, bound, nullptr);
            if (library_failed(member.result)) {
                listing = false;
                listing_error = "damaged";
            }
        }
        decoding.members.push_back(std::move(member));
    }
    decoding.complete = walk.end == rar_walk_end::complete;
    decoding.reason = walk.reason;
    if (walk.end == rar_walk_end::encrypted_headers) decoding.reason = "encrypted headers";
    return decoding;
}

}  // namespace

bool is_rar_archive(const byte_source& bytes) { return is_rar(find_libarchive_format(bytes).format); }

bool is_7z_archive(const byte_source& bytes) { return find_libarchive_format(bytes).format == libarchive_format::seven_zip; }

bool is_cab_archive(const byte_source& bytes) { return find_libarchive_format(bytes).format == libarchive_format::cab; }

description_lookup read_libarchive_description(const byte_source& bytes, unix_to_local_dos_time to_local) {
    const archive_start start = find_libarchive_format(bytes);
    if (start.format == libarchive_format::none) return lookup_with_status(lookup_status::absent);
    if (is_rar(start.format)) return read_rar_description(bytes, start, to_local);
    if (start.format == libarchive_format::cab) return read_cab_description(bytes);
    return read_seven_zip_description(bytes, start, to_local);
}

archive_decoding decode_every_libarchive_member(const byte_source& bytes, std::size_t bound) {
    archive_decoding decoding;
    const archive_start start = find_libarchive_format(bytes);
    if (start.format == libarchive_format::none) {
        decoding.reason = "not an archive of these formats";
        return decoding;
    }
    if (is_rar(start.format)) return decode_every_rar_member(bytes, start, bound);
    libarchive_input input(bytes, start);
    if (!input.opened()) {
        decoding.reason = shortened_error(input.error());
        return decoding;
    }
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(input.handle(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status < ARCHIVE_WARN) {
            decoding.reason = shortened_error(input.error());
            return decoding;
        }
        if (!has_data(entry)) continue;
        decoding.members.push_back({entry_name(entry), read_entry(input.handle(), entry, nullptr, bound, nullptr)});
        if (library_failed(decoding.members.back().result)) {
            decoding.reason = "libarchive failed on a member";
            return decoding;
        }
    }
    decoding.complete = true;
    return decoding;
}
