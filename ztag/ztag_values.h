// The program-wide values of ZTAG: set once at start-up (archive_path and the
// per-archive values excepted) and read by the archive update and the
// description builder.
#pragma once

#include <memory>
#include <string>

#include "archive_operations.h"
#include "dos_text.h"
#include "list_index.h"

extern std::string archive_spec;
extern std::string file_list_path;
extern int force_update;
extern std::string archive_path;
extern std::string pre_hook_path;
extern std::string post_hook_path;
extern int pre_hook_enabled;
extern int post_hook_enabled;

// The archivers found along PATH at start-up; the built-in one stands in for the others.
extern archivers archive_tools;
// Set when an archive could not be updated: the run then ends with status 4.
extern bool update_failed;

// Per archive (archive update).
extern int description_found;

// The file list while one lookup runs, its current line, and FILE_ID.DIZ while it is written.
extern std::unique_ptr<dos_text_reader> list_stream;
extern std::string list_line;
extern std::unique_ptr<dos_text_writer> description_stream;
// The file list's lines by name token, kept from one lookup to the next.
extern list_index file_list_index;

constexpr int exit_update_failed = 4;
constexpr int exit_interrupted = 130;
