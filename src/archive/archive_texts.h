// Every reason of the archive layer, in code page 437 (own_text,
// message_text.h): why FILE_ID.DIZ cannot be taken from an archive or put
// into one, and why an outside archiver failed. A ZIP member that cannot be
// read is said in the format readers' words (formats/format_texts.h), the
// same for every format; a program's name in a reason is a value beside these.
#pragma once

#include "message_text.h"

// The description member of a ZIP archive.
extern const own_text symbolic_link_text;  // also a working file found to be one
extern const own_text description_is_directory_text;
extern const own_text no_description_text;
extern const own_text no_end_record_text;
extern const own_text description_too_long_for_comment_text;
extern const own_text cannot_compress_description_text;
// The new version of an archive.
extern const own_text new_archive_reads_otherwise_text;
extern const own_text archive_changed_while_read_text;
// The working file.
extern const own_text cannot_write_working_file_text;
extern const own_text cannot_read_working_file_text;
extern const own_text working_file_not_ours_text;  // its refusal follows, then ")"
extern const own_text working_file_not_regular_text;
extern const own_text working_file_not_users_text;
extern const own_text working_file_unreadable_text;
// Outside archivers.
extern const own_text cannot_start_text;  // the program follows, a value
extern const own_text archiver_exit_status_text;  // its status follows
extern const own_text nothing_extracted_text;
extern const own_text cannot_keep_date_text;
