// ZTAG's file list: one named on the command line is looked at once when the
// run starts, so that a list that cannot be read (a name mistyped) is said
// at once; the default FILELIST.TXT, which an area whose archives all hold
// their own FILE_ID.DIZ may well lack, only when an archive needs it. Either
// way the run goes through every archive. The list stays open from one
// archive to the next while its name stands for the file as it was opened
// (another program may change it), and goes before a hook runs (a hook may
// change it, and Windows replaces no open file); it is searched for the
// spellings a list may give the archive's name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dos_text_file.h"
#include "list_index.h"
#include "ztag_run.h"

// Opens a list named on the command line and reads its first line where that
// reads nothing away (a file, not a pipe); one that cannot be opened or read
// is said on standard error ("Can't open input file: PATH: REASON") and noted in `state`.
void check_file_list(const run_options& options, run_state& state);
// The list, open for an archive's look-up (state.file_list); nothing when it
// cannot be opened, which is said on standard error unless it was already
// said. Either way an archive needed the list: a list that could not be read
// then ends the run with status 1.
dos_text_reader* open_file_list(const run_options& options, run_state& state);
// The spellings by which a list may name an archive, tried in turn: in code
// page 437, as lists are written, where it spells the name whole (a '?' for
// a character it lacks would match other names); then as the file system
// spells the name, where that differs (a list typed in UTF-8, or written by
// zlist when it wrote the file system's bytes).
std::vector<entry_names> list_spellings(const std::string& archive_name, const std::string& found_base);
// The archive's entry by the first spelling that the list has one for.
found_entry find_in_list(dos_text_reader& list, run_state& state, const std::vector<entry_names>& spellings);

// The run's exit status from what it met: an archive that needed a list that
// could not be read, else an archive not updated.
exit_status status_of_run(const run_state& state);
