// Every reason of the ZIP layer, in code page 437: why an archive cannot be
// read, or its rewrite made (own_text, message_text.h). A member's name in a
// reason is a value beside these words.
#pragma once

#include "message_text.h"

namespace zip {

// The archive's structure (zip_reader.h).
extern const own_text not_an_archive;
extern const own_text directory_damaged_text;
extern const own_text directory_short_text;
extern const own_text directory_long_text;
extern const own_text several_disks_text;
extern const own_text zip64_field_damaged_text;
extern const own_text member_size_out_of_range_text;
extern const own_text member_offset_outside_text;
extern const own_text member_past_directory_text;
extern const own_text members_overlap_text;
extern const own_text local_header_damaged_text;
// A member whose local header disagrees with its central record: its name follows, then ")".
extern const own_text local_name_differs_text;
extern const own_text local_method_differs_text;
extern const own_text local_sizes_differ_text;

// The rewrite (zip_writer.h); a write that fails is platform_texts.h's cannot_write_archive_text.
extern const own_text cannot_read_directory_text;
extern const own_text archive_too_large_text;
extern const own_text comment_too_long_text;

}  // namespace zip
