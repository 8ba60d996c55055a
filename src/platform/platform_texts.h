// Every message text of the platform layer, in code page 437: what a user is
// told depends on the platform's shell and rules. One file of texts per
// platform (posix/platform_texts.cpp), and those alike on every platform in
// platform_texts.cpp; each "%s" is filled by console_print.
#pragma once

// The platform's name in ZTAG's banner.
extern const char banner_platform[];
// Said after "Filelist est une archive ZIP: %s\n": how to keep the shell from
// expanding ZTAG's file specification; empty where the shell never expands one.
extern const char archive_as_list_hint[];
// Said when the output of ZLIST or ZINDENT is an archive: its %s are the
// output, the archive's format, the program's name and the pattern to quote.
extern const char archive_as_output_message[];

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
extern const char read_only_archive_text[];
// The wait for another run in the current directory: the directory.
extern const char waiting_for_directory_text[];

// Why the user's state directory or run key cannot be had (user_state.h);
// the directory's or the key's path stands before them.
extern const char state_directory_unknown_text[];
extern const char state_directory_cannot_be_made_text[];
extern const char state_directory_not_users_text[];
extern const char key_unreadable_text[];
extern const char key_not_users_text[];
extern const char key_cannot_be_made_text[];

// Why a file named like the replacements' own is not believed, and why a
// copy in place was not begun, finished or kept (replacement_record.h,
// replacement_recovery.h, file_replacement.h): reasons within a message,
// the same on every platform (platform_texts.cpp).
extern const char not_plain_file_text[];
extern const char several_links_text[];
extern const char not_users_own_text[];
extern const char not_private_mode_text[];
extern const char name_not_bound_text[];
extern const char no_run_key_text[];
extern const char record_incomplete_text[];
extern const char record_check_failed_text[];
extern const char record_other_directory_text[];
extern const char record_bad_name_text[];
extern const char archive_not_the_same_text[];
extern const char archive_changed_text[];
extern const char new_version_missing_text[];
extern const char new_version_not_whole_text[];
extern const char lock_failed_text[];
extern const char copy_in_place_needs_key_text[];
extern const char copy_in_place_too_large_text[];
