// Every message text and every reason of the platform layer, in code page
// 437: what a user is told depends on the platform's shell and rules. One
// file of texts per platform (posix/platform_texts.cpp), and those alike on
// every platform in platform_texts.cpp; each "%s" is filled by console_print.
// The reasons are own_text (message_text.h): put into a message, they are
// shown as our own words, never as a value.
#pragma once

#include "message_text.h"

// The platform's name in the programs' banners.
extern const char banner_platform[];
// Whether the platform's shell expands an unquoted pattern ('*.X') into the
// names it matches before a program sees it (POSIX), or hands it over as
// typed (Windows): the programs' advice on quoting follows it.
extern const bool shell_expands_patterns;

// A hook that could not be started: its path and the system's reason.
extern const char hook_not_started_text[];
// A hook that the platform's rule keeps from running: its path (twice on POSIX).
extern const char hook_not_runnable_text[];
// POSIX: a hook whose lines end with CR LF, brought from MS-DOS: its path, twice.
extern const char hook_dos_line_ends_text[];
// Windows: a hook not run for an archive whose path cmd.exe would read again: the hook, the path.
extern const char hook_path_not_passed_text[];
// Windows: a name that wine shows but Windows cannot open: the path.
extern const char name_not_opened_text[];
// Windows: why an archive with the read-only attribute is not changed, in
// the words of Windows' own file properties and its attrib command.
extern const own_text read_only_archive_text;
// The wait for another run in the current directory: the directory.
extern const char waiting_for_directory_text[];

// Why the user's state directory or run key cannot be had (user_state.h);
// the directory's or the key's path stands before them.
extern const own_text state_directory_unknown_text;
extern const own_text state_directory_cannot_be_made_text;
extern const own_text state_directory_not_users_text;
extern const own_text key_unreadable_text;
extern const own_text key_not_users_text;
extern const own_text key_cannot_be_made_text;

// Why a file named like the replacements' own is not believed, and why a
// copy in place was not begun, finished or kept (replacement_record.h,
// replacement_recovery.h, file_replacement.h): reasons within a message,
// the same on every platform (platform_texts.cpp).
extern const own_text not_plain_file_text;
extern const own_text several_links_text;
extern const own_text not_users_own_text;
extern const own_text not_private_mode_text;
extern const own_text name_not_bound_text;
extern const own_text no_run_key_text;
extern const own_text record_incomplete_text;
extern const own_text record_check_failed_text;
extern const own_text record_other_directory_text;
extern const own_text record_bad_name_text;
extern const own_text archive_not_the_same_text;
extern const own_text archive_changed_text;
extern const own_text new_version_missing_text;
extern const own_text new_version_not_whole_text;
extern const own_text lock_failed_text;
extern const own_text copy_in_place_needs_key_text;
extern const own_text copy_in_place_too_large_text;

// Why a replacement could not be made (file_replacement.h), the same on
// every platform; the system's reason follows, where there is one.
extern const own_text cannot_write_archive_text;
extern const own_text cannot_change_archive_text;
extern const own_text cannot_open_archive_text;
extern const own_text cannot_read_archive_text;
extern const own_text cannot_replace_archive_text;
extern const own_text archive_replaced_meanwhile_text;
extern const own_text cannot_open_directory_text;      // the directory follows, a value
extern const own_text cannot_create_temporary_text;    // the directory follows, a value
extern const own_text cannot_write_directory_text;
extern const own_text cannot_write_record_text;
extern const own_text no_room_in_place_text;
// A copy in place stopped halfway: the system's reason, then the file the next run finishes it from.
extern const own_text copy_in_place_stopped_text;
extern const own_text next_run_finishes_from_text;
// Why a new file cannot take the archive's place with all it has, so that
// the archive is copied over in place (the platform's own reasons).
extern const own_text archive_has_other_links_text;
extern const own_text owner_cannot_be_given_text;
extern const own_text attributes_cannot_be_copied_text;
// Windows: a name that Windows forbids, which only wine shows.
extern const own_text name_windows_forbids_text;
