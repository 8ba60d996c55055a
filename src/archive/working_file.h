// The run's working file FILE_ID.DIZ in the current directory, a directory
// that others (uploaders, other users, the sysop's tools) may write too:
// ZTAG's description on its way into an archive, what a hook may edit, what
// PKZIP reads and PKUNZIP writes. One per process.
//
// Invariants:
//  1. The run writes only a file it made itself, anew, never through a link
//     (own_file::create); the next archive's description goes over it while
//     the name still stands for that file alone, else into one made anew. It
//     reads only that file or one found in its place as a regular file of
//     one link that belongs to the running user, opened without following a
//     link (own_file::open_checked).
//  2. It removes only its own working file, while the name still stands for
//     it; the interrupt handlers do the same.
//  3. Before its working file is made or written, and while it may stand, a
//     note in the user's state directory (named after the current
//     directory's identity under the run key, locked while the run lives)
//     holds its size and a keyed hash of its bytes, and the time from which
//     it may stand (the note's own, emptied at the run's start); so a
//     later run tells the file a killed run left, which it removes, from a
//     user's FILE_ID.DIZ, which it keeps (settle_found_working_file).
//  4. A FILE_ID.DIZ that is not the run's own is never deleted, written or
//     read: a link of any kind is kept like a file.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "file_io.h"

// What the run does with a FILE_ID.DIZ it finds in the current directory when
// it starts: the one a killed run of the user's left there, known by its
// note, is removed, and standard error says so; anything else named so but a
// directory (a sysop's draft, an upload, a link to anything) is kept under
// the first free name of FILE_ID.BAK, FILE_ID.001, ..., FILE_ID.999, never
// over another file, and standard error says so. False (after a message
// naming it and the reason) when it cannot be kept; then the run must not use
// the working file. Takes the note of the current directory for the run.
bool settle_found_working_file();

// Makes the working file with the `size` bytes of `data`, dated `modified`
// when given, or writes them over the run's own (invariant 1): EEXIST
// (EISDIR for a directory) when another entry of that name stands,
// whoever's it is. Whole or not there.
step_failure write_working_file(const void* data, std::size_t size, std::optional<std::time_t> modified);

// Takes the FILE_ID.DIZ that an outside program (PKUNZIP) made for the
// working file, once it is checked (invariant 1); a failure saying why not.
step_failure take_working_file_made_by_program();

// Reads the working file: whole when it holds at most `most` bytes, else its
// first `most` + 1 (`whole` false), with its modification time. After a hook
// or an outside program it is found again by its name (invariant 1).
step_failure read_working_file(std::string& data, std::size_t most, bool& whole, std::time_t& modified);

// The working file open, found again where a program may have replaced it,
// as a platform handle for a program's standard input (on Windows opened
// anew, for reading only, so that the program may open it too); -1 with
// `why` set when there is none of the run's own.
std::intptr_t working_file_for_program(step_failure& why);

// Lets a hook or an outside program at the working file: where the system
// deletes no open file (Windows), the run's handle on it goes.
void yield_working_file();

// Removes the working file when it is the run's own and stands (invariant 2).
void remove_working_file();

// No error when no entry named FILE_ID.DIZ stands in the current directory,
// else the error that making the working file would give (EEXIST, EISDIR).
file_error working_file_name_taken();

// The working file's full path, for messages.
std::string working_file_path();
