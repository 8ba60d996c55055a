// The records of the ZIP format, after PKWARE's application note: their
// signatures, fixed sizes and the offsets of their fields (read and
// written little-endian through the codec layer's byte_order.h). The one
// place where a record's layout is written; the reader, the writer and the
// tests' fixture use it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "byte_vector.h"

namespace zip::format {

constexpr std::uint32_t local_signature = 0x04034b50;
constexpr std::uint32_t central_signature = 0x02014b50;
constexpr std::uint32_t end_signature = 0x06054b50;
constexpr std::uint32_t zip64_end_signature = 0x06064b50;
constexpr std::uint32_t zip64_locator_signature = 0x07064b50;
constexpr std::uint32_t digital_signature = 0x05054b50;
constexpr std::uint32_t descriptor_signature = 0x08074b50;  // also the mark of a spanned archive

constexpr std::size_t max_comment = 0xFFFF;
constexpr std::uint16_t zip64_extra_id = 0x0001;
// A 16-bit or 32-bit field at its maximum leaves its value to the ZIP64 records.
constexpr std::uint64_t max16 = 0xFFFF;
constexpr std::uint64_t max32 = 0xFFFFFFFFu;
// The general-purpose flag by which a data descriptor after the data holds the CRC and sizes.
constexpr std::uint16_t flag_data_descriptor = 0x0008;

// The local file header.
namespace local {
constexpr std::size_t size = 30;
constexpr std::size_t signature = 0;
constexpr std::size_t version_needed = 4;
constexpr std::size_t flags = 6;
constexpr std::size_t method = 8;  // the fields from here to name_length are the central record's too
constexpr std::size_t time = 10;
constexpr std::size_t date = 12;
constexpr std::size_t crc32 = 14;
constexpr std::size_t compressed_size = 18;
constexpr std::size_t size_field = 22;
constexpr std::size_t name_length = 26;
constexpr std::size_t extra_length = 28;
}  // namespace local

// The central directory's record of a member.
namespace central {
constexpr std::size_t size = 46;
constexpr std::size_t signature = 0;
constexpr std::size_t made_by = 4;
constexpr std::size_t version_needed = 6;
constexpr std::size_t flags = 8;
constexpr std::size_t method = 10;
constexpr std::size_t time = 12;
constexpr std::size_t date = 14;
constexpr std::size_t crc32 = 16;
constexpr std::size_t compressed_size = 20;
constexpr std::size_t size_field = 24;
constexpr std::size_t name_length = 28;
constexpr std::size_t extra_length = 30;
constexpr std::size_t comment_length = 32;
constexpr std::size_t disk_start = 34;
constexpr std::size_t internal_attributes = 36;
constexpr std::size_t external_attributes = 38;
constexpr std::size_t local_offset = 42;
}  // namespace central

// The end of central directory record.
namespace end {
constexpr std::size_t size = 22;
constexpr std::size_t signature = 0;
constexpr std::size_t disk = 4;
constexpr std::size_t directory_disk = 6;
constexpr std::size_t disk_entries = 8;
constexpr std::size_t entries = 10;
constexpr std::size_t directory_size = 12;
constexpr std::size_t directory_offset = 16;
constexpr std::size_t comment_length = 20;
}  // namespace end

// The ZIP64 end of central directory record (version 1, without extensible data).
namespace zip64_end {
constexpr std::size_t size = 56;
constexpr std::size_t signature = 0;
constexpr std::size_t record_size = 4;       // of what follows this field
constexpr std::size_t counted_from = 12;     // where record_size starts counting
constexpr std::size_t made_by = 12;
constexpr std::size_t version_needed = 14;
constexpr std::size_t disk = 16;
constexpr std::size_t directory_disk = 20;
constexpr std::size_t disk_entries = 24;
constexpr std::size_t entries = 32;
constexpr std::size_t directory_size = 40;
constexpr std::size_t directory_offset = 48;
}  // namespace zip64_end

// The ZIP64 end of central directory locator.
namespace locator {
constexpr std::size_t size = 20;
constexpr std::size_t signature = 0;
constexpr std::size_t end_disk = 4;
constexpr std::size_t end_offset = 8;
constexpr std::size_t total_disks = 16;
}  // namespace locator

// An extra field's header: its id and the length of its data.
namespace extra {
constexpr std::size_t header_size = 4;
constexpr std::size_t id = 0;
constexpr std::size_t length = 2;
constexpr std::size_t zip64_value_size = 8;
}  // namespace extra

// A data descriptor with its signature: the signature, the CRC-32, the two sizes.
namespace descriptor {
constexpr std::size_t size = 16;
}  // namespace descriptor

// The digital signature that may close the directory: the signature, the length of its data.
namespace digital {
constexpr std::size_t header_size = 6;
constexpr std::size_t length = 4;
}  // namespace digital

// Backward names the reader and writer use.
constexpr std::size_t local_header_size = local::size;
constexpr std::size_t central_header_size = central::size;
constexpr std::size_t end_record_size = end::size;
constexpr std::size_t zip64_end_size = zip64_end::size;
constexpr std::size_t zip64_locator_size = locator::size;

}  // namespace zip::format
