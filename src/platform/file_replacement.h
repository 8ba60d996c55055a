// Safe replacement of a file: the new content is written to a temporary file
// beside it, which takes the old file's place with the old owner, group, mode
// and extended attributes, and the directory's entry reaches the disk before
// the replacement is said to be done. Where a new file cannot carry them all
// (more than one link, an owner we cannot give, an attribute we cannot set),
// the complete new version is copied over the old file in place instead,
// under a record on the disk (replacement_record.h) that lets a later run
// finish a copy that was stopped (replacement_recovery.h). One
// implementation per platform (posix/ and win32/) beside the common part
// (file_replacement.cpp).
//
// Invariants:
//  P1. The temporary is locked from the moment its name appears to the
//      moment it is gone: its name is given (tagged, replacement_names.h)
//      while it is locked and still empty, and it is removed before it is
//      closed, on every path (the destructor among them), so that no run
//      ever finds it unlocked while its run lives.
//  P2. A rename puts the complete, flushed new version in the old one's
//      place in one step; the directory is flushed before it is said done.
//  P3. A copy in place begins only under a record that is whole and on the
//      disk, its directory's entry too, naming the complete and flushed new
//      version; and only with the user's run key: without one the archive
//      is not changed (the rename needs no record and still works).
//  P4. The copy has the room to finish before it overwrites the first byte
//      of the old version: the part past the old end is set aside, or
//      written first. Once the copy is whole and flushed, the record goes,
//      then the new version.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "file_io.h"
#include "file_lock.h"
#include "replacement_names.h"

class file_replacement {
public:
    file_replacement() = default;
    ~file_replacement();  // removes the temporary file unless it was kept (P1)
    file_replacement(const file_replacement&) = delete;
    file_replacement& operator=(const file_replacement&) = delete;

    // Checks that the file `path` (followed through symbolic links) may be
    // changed and makes the temporary file; a missing file is made anew when
    // `may_create`. `original`, when given, is that file open, through which
    // its owner and attributes are read while it stays open.
    step_failure begin(const std::string& path, bool may_create, const input_file* original = nullptr);
    bool replaces_existing() const { return existed_; }
    // The file to be replaced, as a real path.
    const std::string& target() const { return target_; }
    output_file& output() { return output_; }
    // The replaced file gets this modification time rather than the time of the change.
    void keep_modification_time(const timespec& time) { modified_ = time; }
    // Puts the written content in the old file's place, on the disk.
    step_failure commit();

private:
    step_failure prepare_new_file();                // the platform's: what a file made anew gets
    step_failure carry_metadata();                  // the platform's: a reason when the new file cannot carry it all
    // The platform's: the name checked to stand for the archive still (a run
    // that waited for its lock works on what it found then; one that changed
    // it meanwhile without a lock would be undone), the rename, then the
    // directory's entry flushed.
    step_failure rename_into_place();
    step_failure copy_back();                       // file_replacement.cpp: the copy in place under its record
    step_failure write_record(output_file& original, output_file& record_file);  // file_replacement.cpp (P3)
    step_failure copy_over(output_file& original);  // file_replacement.cpp: the room reserved, then the copy (P4)

    std::string target_;
    std::string directory_;  // the target's, where the temporary and any record lie
    std::optional<file_key> target_key_;
    bool existed_ = false;
    output_file output_;
    bool temporary_kept_ = false;
    std::optional<timespec> modified_;
    const input_file* original_ = nullptr;
};

// The file that a replacement of `path` changes: its real path, links followed.
std::string replaced_file_path(const std::string& path);
