// The three archive operations the programs need, with FILE_ID.DIZ in the
// current directory as the working file. Each starts PKZIP or PKUNZIP, when
// found along PATH, with the arguments of its command line, else does the
// work with the built-in archiver, through the archive's one open handle
// (archive_file.h).
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "archive_file.h"
#include "byte_vector.h"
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
    extracted,           // FILE_ID.DIZ was found: it is the working file now, or in memory
    absent,              // no FILE_ID.DIZ member, or no archive that can be read
    unreadable,          // a FILE_ID.DIZ member that cannot be read (a method we lack, encrypted, damaged)
    damaged_archive,     // a file that is a ZIP archive by its signature or its end record, but cannot be read
    cannot_open,         // the file could not be opened for reading (archive_opening.h)
    working_file_error,  // the working file FILE_ID.DIZ could not be written, or what stands there is not the run's
};

struct operation_result {
    bool ok = false;
    std::optional<failure> problem;  // why not, when not ok
    bool interrupted = false;        // Ctrl-C ended the archiver
    extraction_status status = extraction_status::absent;  // of an extraction
    std::string format = "ZIP";  // the archive's format, for the messages of an extraction
    // The problem's text, for a message; empty when there is none.
    message_text reason() const { return problem ? problem->text() : message_text(); }
};
// An operation that did not work, for that reason.
operation_result refused(failure why, extraction_status status = extraction_status::absent);

// What an extraction does: the description becomes the working file
// (to_working_file, which never replaces any file that stands there; for
// the listers, PKUNZIP's command line has their "-o", to_working_file_listed),
// or the archive is only asked whether it holds a readable FILE_ID.DIZ
// (probe), for a caller that writes its own: an outside archiver, which can
// only extract, extracts all the same, and the run removes what it made.
enum class extraction { to_working_file, to_working_file_listed, probe };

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

// The name of the format ("ZIP", "ARJ", "7z", ...) when the named file's
// bytes make it an archive of any format the listers read, by the rule they
// read it by (archive_formats.cpp): such a file is an archive, never a list
// or an output. Nothing for any other file, or one that is not regular.
std::optional<std::string> archive_format_of_file(const std::string& path);

// Extracts the member FILE_ID.DIZ as the working file (working_file.h).
operation_result extract_description(const archivers& tools, archive_file& archive, extraction mode);
// The description for the listers, which read every format, into `text`: an
// ARJ, LHA, RAR, 7z, CAB, ZOO or ARC archive, told from its bytes, by the
// built-in readers (PKUNZIP reads none of them), any other file by the
// built-in extraction in memory, with no working file, or by PKUNZIP when
// given, through the working file, which is read and removed again
// (format_extraction.cpp).
operation_result read_description_of_any_format(const archivers& tools, archive_file& archive, byte_vector& text);
// How a changed archive is left besides its new content.
struct archive_change {
    // The modification time it keeps, when the user asked for its date to stay.
    std::optional<timespec> modified;
};

// Replaces the archive's comment with the text of FILE_ID.DIZ; the members
// stay. The archive's lock is let go where the system needs it to replace the file.
operation_result set_comment_from_description(const archivers& tools, archive_file& archive,
                                              const archive_change& change);
// Adds FILE_ID.DIZ (replacing any member of that name) and sets the comment from it.
operation_result add_description(const archivers& tools, archive_file& archive, const archive_change& change);
