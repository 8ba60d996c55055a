// The recovery, by a later run, of what the replacements of a run that was
// killed left in a directory: a copy in place to finish (or to drop when the
// archive is not that copy's any more), temporaries to remove. Everything
// named like ours is opened by its plain name, never through a link, never
// a FIFO or a device, and believed only with the proofs of replacement_record.h.
//
// Invariants:
//  V1. A record or a temporary that this run cannot prove its own (R1, R6,
//      or no run key) is left untouched, never opened for writing, and said
//      once (not_ours); one that a live run holds (its lock) is passed over.
//  V2. A copy is finished only when every piece of the archive as it stands
//      (4 KiB units cut at the old and the new lengths, R4) is the old
//      version's (its keyed hash) or the new one's (the bytes of the new
//      version, which is read whole and checked first), and its size is one
//      the copy can leave: the old one, the new one, or between them when the
//      new version is longer (its part past the old end may be written
//      first). The pieces may be of either version in any order: a power cut
//      before the copy's flush leaves the written pages on the disk in any
//      order. The archive is the one the record names: a regular
//      file of that name and device and inode, locked exclusively, and found
//      so again after any wait for its lock, which is said (waiting).
//  V3. An archive that is anything else (changed since, replaced, a later
//      run's success) is left as it is; the record and its new version are
//      dropped and a line says why (dropped). Without a whole new version an
//      archive still wholly old is dropped the same way; one already partly
//      written keeps the record and the new version for a later run (cannot_finish).
//  V4. A record goes before its new version, each removed only while it is
//      the file that was proven (device and inode), the directory flushed
//      after each; a temporary that a kept record names is never removed.
#pragma once

#include <functional>
#include <string>

#include "message_text.h"

struct replacement_recovery {
    enum class kind {
        finished,           // a copy in place that was stopped is complete now
        cannot_finish,      // it could not be finished now (`reason`); all is kept for a later run
        dropped,            // the record and its new version are dropped: the archive is not the
                            // copy's any more (`reason` says why); the archive is left as it is
        temporary_removed,  // a temporary of a run that was killed is gone
        not_ours,           // a file named like ours that this run cannot prove its own: left untouched (`reason`)
        waiting,            // the recovery waits for another run that holds `path`
    };
    kind what = kind::finished;
    std::string path;    // the archive, the temporary or the record
    message_text reason;  // our own words, or the system's as a value
};

void recover_replacements(const std::string& directory,
                          const std::function<void(const replacement_recovery&)>& report);
// The same in the directory of the file `archive_path` names, when a link
// makes it another directory than the archive path's own; each directory at
// most once per process.
void recover_replacements_beside(const std::string& archive_path,
                                 const std::function<void(const replacement_recovery&)>& report);
