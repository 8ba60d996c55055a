// What a ZTAG run works with: the options and the paths set once at
// start-up, and what is carried from one archive to the next.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "archive_operations.h"
#include "exit_status.h"
#include "file_lock.h"
#include "dos_text_file.h"
#include "list_index.h"

struct hook_file {
    std::string path;  // the name alone for one in the current directory, else its full path
    bool enabled = false;
};

struct run_options {
    std::string archive_spec = "*.ZIP";  // upper-cased, as the messages show it
    std::string typed_list_path = "FILELIST.TXT";
    bool list_given = false;     // named on the command line, not the default one
    std::string file_list_path;  // its full path
    bool force_update = false;   // /F
    bool keep_dates = false;     // /D
    hook_file pre_hook;
    hook_file post_hook;
    // The archivers found along PATH at start-up; the built-in one stands in for the others.
    archivers archive_tools;
    // The archive that the ZTAG which started this one (from a hook) works
    // on: left alone, never waited for.
    std::optional<file_key> held_by_starter;
};

struct run_state {
    // The file list's lines by name, kept from one lookup to the next.
    list_index file_list_index;
    // The file list, kept open from one lookup to the next while its name
    // stands for it as it was opened and no hook may have changed it.
    std::unique_ptr<dos_text_reader> file_list;
    // Set when an archive could not be updated: the run then ends with status 4.
    bool update_failed = false;
    // Set when the file list could not be opened or read, which was said, and
    // when an archive needed the list: both together end the run with status 1.
    bool list_unreadable = false;
    bool list_needed = false;
};
