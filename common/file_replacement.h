// Safe replacement of a file: the new content is written to a temporary file
// beside it, which takes the old file's place with the old owner, group, mode
// and extended attributes. Where a new file cannot carry them all (more than
// one link, an owner we cannot give, an attribute we cannot set), the complete
// new version is copied over the old file in place instead, as editors do.
// One implementation per platform (file_replacement_posix.cpp).
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "file_io.h"

class file_replacement {
public:
    file_replacement() = default;
    ~file_replacement();  // removes the temporary file unless it was kept
    file_replacement(const file_replacement&) = delete;
    file_replacement& operator=(const file_replacement&) = delete;

    // Checks that the file `path` (followed through symbolic links) may be
    // changed and makes the temporary file; a missing file is made anew when `may_create`.
    step_failure begin(const std::string& path, bool may_create);
    bool replaces_existing() const { return existed_; }
    // The file to be replaced, as a real path.
    const std::string& target() const { return target_; }
    output_file& output() { return output_; }
    // The replaced file gets this modification time rather than the time of the change.
    void keep_modification_time(const timespec& time) { modified_ = time; }
    // Puts the written content in the old file's place.
    step_failure commit();

private:
    step_failure carry_metadata();
    // Copies the complete new version over the old file, which stays the same file (file_replacement.cpp).
    step_failure copy_back();

    std::string target_;
    bool existed_ = false;
    output_file output_;
    bool temporary_kept_ = false;
    std::optional<timespec> modified_;
};

struct placement_failure {
    std::string what;  // "cannot create a temporary file", "cannot write FILE_ID.DIZ"
    file_error error;
};
// Writes a new file `name` holding the `size` bytes of `data`, dated
// `modified` when given; an existing file of that name is replaced only when
// `replace`. The file is whole or not there, never partly written.
std::optional<placement_failure> place_new_file(const std::string& name, const void* data, std::size_t size,
                                                std::optional<std::time_t> modified, bool replace);
