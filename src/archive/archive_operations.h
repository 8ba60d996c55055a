// The three archive operations the programs need, with FILE_ID.DIZ in the
// current directory as the working file. Each starts PKZIP or PKUNZIP, when
// found along PATH, with the arguments of its command line, else does the
// work with the built-in archiver.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "description_member.h"
#include "file_io.h"
#include "file_lock.h"


struct archivers {
    std::optional<std::string> pkzip;    // path of the executable, when found along PATH
    std::optional<std::string> pkunzip;
};
archivers find_archivers();

// What an extraction found, beside whether it worked.
enum class extraction_status {
    extracted,           // FILE_ID.DIZ now lies in the current directory
    absent,              // no FILE_ID.DIZ member, or no archive that can be read
    unreadable,          // a FILE_ID.DIZ member that cannot be read (a method we lack, encrypted, damaged)
    damaged_archive,     // a file that is a ZIP archive by its signature or its end record, but cannot be read
    cannot_open,         // the file could not be opened for reading (archive_opening.h)
    working_file_error,  // FILE_ID.DIZ could not be written in the current directory
};

struct operation_result {
    bool ok = false;
    std::optional<failure> problem;  // why not, when not ok
    bool interrupted = false;        // Ctrl-C ended the archiver
    extraction_status status = extraction_status::absent;  // of an extraction
    std::string format = "ZIP";  // the archive's format, for the messages of an extraction
    // The problem's text, for a message; empty when there is none.
    std::string reason() const { return problem ? problem->text() : std::string(); }
};

// How an extraction treats the working file: it never replaces one
// (keep_existing), or it does (overwrite); or only the archive is asked
// whether it holds a readable FILE_ID.DIZ (probe), for a caller that writes
// its own: an outside archiver, which can only extract, extracts all the same.
enum class extraction { keep_existing, overwrite, probe };

// A FILE_ID.DIZ that stands in the current directory when a run starts was
// not written by the run: it is kept under the first free name of
// FILE_ID.BAK, FILE_ID.001, ..., FILE_ID.999, never over another file, and
// standard error says so. False (after a message naming it and the reason)
// when it cannot be kept; then the run must not use the working file.
bool keep_users_working_file();

// Finishes what earlier runs left in `directory` (a copy in place that was
// stopped, a temporary of a run that was killed) and says so on standard
// error, before the run does anything else with the archives there.
void recover_interrupted_changes(const std::string& directory);
// The same in the directory of the file that `archive_path` (a symbolic
// link) names, when that is another directory; once per directory and run.
void recover_interrupted_changes_beside(const std::string& archive_path);

// Says once on standard error that the program waits for another run that
// reads or changes the file `path`.
void say_waiting_for_file(const std::string& path);

// Whether the named file begins with a ZIP signature (a local header, an
// end record or a spanning mark): such a file is an archive, never a list.
bool begins_with_zip_signature(const std::string& path);

// Extracts the member FILE_ID.DIZ into the current directory.
operation_result extract_description(const archivers& tools, const std::string& archive_path, extraction mode);
// The same for the listers, which read every format: an ARJ, LHA, RAR, 7z,
// CAB, ZOO or ARC archive, told from its bytes, by the built-in readers
// (PKUNZIP reads none of them), any other file as extract_description does
// (format_extraction.cpp).
operation_result extract_description_of_any_format(const archivers& tools, const std::string& archive_path,
                                                   extraction mode);
// How a changed archive is left besides its new content.
struct archive_change {
    // The modification time it keeps, when the user asked for its date to stay.
    std::optional<timespec> modified;
    // The lock held on the archive, let go where the system needs it to replace the file.
    file_lock* lock = nullptr;
};

// Replaces the archive's comment with the text of FILE_ID.DIZ; the members stay.
operation_result set_comment_from_description(const archivers& tools, const std::string& archive_path,
                                              const archive_change& change);
// Adds FILE_ID.DIZ (replacing any member of that name) and sets the comment from it.
operation_result add_description(const archivers& tools, const std::string& archive_path,
                                 const archive_change& change);
