// Safe replacement of a file: the new content is written to a temporary file
// beside it, which takes the old file's place with the old owner, group, mode
// and extended attributes, and the directory's entry reaches the disk before
// the replacement is said to be done. Where a new file cannot carry them all
// (more than one link, an owner we cannot give, an attribute we cannot set),
// the complete new version is copied over the old file in place instead,
// under a record on the disk (a redo log) that lets a later run finish a
// copy that was stopped. The temporary and the record are locked while their
// run lives, so that a later run can tell them from those of a run that was
// killed. One implementation per platform (posix/ and win32/)
// beside the common part (file_replacement.cpp).
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "file_io.h"
#include "file_lock.h"

class file_replacement {
public:
    file_replacement() = default;
    ~file_replacement();  // removes the temporary file unless it was kept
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
    step_failure rename_into_place();               // the platform's: the rename, then the directory's entry flushed
    step_failure copy_back();                       // file_replacement.cpp: the journaled copy in place
    step_failure copy_over(output_file& original);  // file_replacement.cpp: the room reserved, then the copy

    std::string target_;
    std::string directory_;  // the target's, where the temporary and any record lie
    std::optional<file_key> target_key_;
    bool existed_ = false;
    output_file output_;
    bool temporary_kept_ = false;
    std::optional<timespec> modified_;
    const input_file* original_ = nullptr;
};

// What a later run found and did about replacements that earlier runs left.
struct replacement_recovery {
    enum class kind {
        finished,               // a copy in place that was stopped is complete now
        cannot_finish,          // one could not be finished: `reason` says why; the archive is as the copy left it
        temporary_removed,      // a temporary that no run holds and no record names is gone
    };
    kind what = kind::finished;
    std::string path;  // the archive, or the temporary
    std::string reason;
};

// Finishes every copy in place that a record in `directory` names and no
// live run holds, and removes the temporaries that no run holds and no
// record names, telling `report` of each.
void recover_replacements(const std::string& directory,
                          const std::function<void(const replacement_recovery&)>& report);

// Whether `name` is one of the replacements' own files (a temporary or a
// record), which no list shows.
bool is_replacement_file(std::string_view name);
