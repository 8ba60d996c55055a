// Files read at any offset and files written from start to end, and text
// files read and written in sequence (pipes among them), with no platform
// handle in view: an error is a file_error value, which holds the C
// library's error number, and error_text gives the system's text for it. One implementation
// per platform (posix/ and win32/file_io.cpp) beside the common part (file_io.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "keyed_hash.h"
#include "message_text.h"

// An error the system gave: the C library's error number, which the
// programs' decisions read (ENOENT, EEXIST, EACCES), and on Windows the
// Win32 error code it came from, whose own text error_text gives.
struct file_error {
    int code = 0;  // 0 for none
    std::uint32_t system_code = 0;  // Windows: the Win32 error code; 0 elsewhere, or for an error of the C library's
    explicit operator bool() const { return code != 0; }
};
// The system's own words for the error (strerror's; on Windows FormatMessage's, UTF-8): a value in a message.
std::string error_text(file_error error);
// An error that the caller found itself: the data ended early.
file_error truncated_data_error();

// What failed, naming the file (for a temporary, its directory) as a value
// beside our own words, and the system's reason when there is one: the value
// every step that can fail gives. A failure of our own finding ("en-tête
// local endommagé") has no error.
struct failure {
    failure(message_text what_failed, file_error reason = {}) : what(std::move(what_failed)), error(reason) {}
    failure(own_text what_failed, file_error reason = {}) : what(what_failed), error(reason) {}
    message_text what;
    file_error error;
    // "what: the system's reason", or what alone.
    message_text text() const { return error ? what + own_words(": ") + as_value(error_text(error)) : what; }
};

// The outcome of a step: nothing when it worked.
using step_failure = std::optional<failure>;

class input_file {
public:
    input_file() = default;
    ~input_file();
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;

    file_error open(const std::string& path);
    // Closes the file before the object's end: Windows replaces no file that is open.
    void close();
    // Closes the file where the system replaces no file that is open
    // (Windows); elsewhere it stays open, for its replacement to read its owner and attributes through.
    void close_for_replacement();
    bool is_open() const { return handle_ != -1; }
    std::uint64_t size() const { return size_; }
    std::time_t modification_time() const { return modified_; }
    // Reads exactly `size` bytes from `offset`; an error when the file ends first.
    file_error read_at(std::uint64_t offset, void* data, std::size_t size) const;
    std::intptr_t native_handle() const { return handle_; }

private:
    std::intptr_t handle_ = -1;
    std::uint64_t size_ = 0;
    std::time_t modified_ = 0;
};

// What tells one version of a file from another: the same path may name a
// file that was replaced or rewritten meanwhile.
struct file_identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified_seconds = 0;
    std::int64_t modified_nanoseconds = 0;
};
bool operator==(const file_identity& a, const file_identity& b);

// A file read from its start on, a pipe as well as a file on disk.
class stream_input {
public:
    stream_input() = default;
    ~stream_input();
    stream_input(const stream_input&) = delete;
    stream_input& operator=(const stream_input&) = delete;

    file_error open(const std::string& path);
    // Reads what comes next, at most `size` bytes; `got` is 0 at the end.
    file_error read_some(void* data, std::size_t size, std::size_t& got);
    // Goes to `offset`; an error for a pipe.
    file_error seek(std::uint64_t offset);
    std::optional<file_identity> identity() const;

private:
    std::intptr_t handle_ = -1;
};

// A text file written in sequence: a file made anew or emptied, the end of a
// file, or standard output.
class stream_output {
public:
    stream_output() = default;
    ~stream_output();
    stream_output(const stream_output&) = delete;
    stream_output& operator=(const stream_output&) = delete;

    // Creates exactly the named file, or empties it.
    file_error create(const std::string& path);
    // Opens the named file to write at its end, creating it when there is none.
    file_error append(const std::string& path);
    // Standard output, which close() leaves open.
    void standard_output();
    // Writes the whole span.
    file_error write(const void* data, std::size_t size);
    // Puts what was written on the storage device.
    file_error sync();
    file_error close();

private:
    // Closes what was open and takes `handle`; close() closes it only when `owned`.
    void adopt(std::intptr_t handle, bool owned);

    std::intptr_t handle_ = -1;
    bool owned_ = false;
};

class output_file {
public:
    output_file() = default;
    ~output_file();
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;

    // A new file of a name of its own in `directory`, starting with `prefix`,
    // locked (file_lock.h) before its name appears; path() names it. With
    // `run_key` the name is tagged for the file (replacement_names.h), given
    // while the file is still empty; without it the name has the old form.
    file_error create_unique(const std::string& directory, const std::string& prefix,
                             const hash_key* run_key = nullptr);
    // An existing file, written from its start; what lies past the end of the writing stays until truncate().
    file_error open_existing(const std::string& path);
    const std::string& path() const { return path_; }
    bool is_open() const { return handle_ != -1; }
    std::uint64_t position() const { return position_; }
    // Where the next write goes.
    void set_position(std::uint64_t position) { position_ = position; }

    file_error write(const void* data, std::size_t size);
    // Copies `length` bytes of `from` at `offset`, sharing the blocks where the file system can.
    file_error copy_from(const input_file& from, std::uint64_t offset, std::uint64_t length);
    // Cuts the file off at the current position.
    file_error truncate();
    // Sets the file's modification time (the last access time stays).
    file_error set_modification_time(const timespec& time);
    // Sets room aside for the bytes from `offset` to `offset` + `length`,
    // the file's size kept; an error when the room cannot be had (see reservation_unsupported).
    file_error reserve(std::uint64_t offset, std::uint64_t length);
    // Puts the written data on the storage device.
    file_error flush();
    // Removes the file's name while it stays open (and locked): no other run
    // can find it unlocked under that name.
    file_error remove_name();
    // Gives the open file the name `path`, over any file of that name, in one step.
    file_error rename_over(const std::string& path);
    file_error close();
    std::intptr_t native_handle() const { return handle_; }

private:
    // Closes what was open and takes `handle`, an open file at `path` (file_io.cpp).
    void adopt(std::intptr_t handle, const std::string& path);

    std::intptr_t handle_ = -1;
    std::uint64_t position_ = 0;
    std::string path_;
};

// Whether reserve() failed only because the file system sets no room aside.
bool reservation_unsupported(file_error error);

// Puts the directory's entries (a file made, renamed or removed there) on
// the storage device, where the system needs to be asked for it.
file_error flush_directory(const std::string& directory);

// Copies `length` bytes of `from` at `offset` to `to`'s position by reading
// and writing (file_io.cpp): copy_from's way where the system has no shortcut.
file_error copy_through_memory(const input_file& from, std::uint64_t offset, std::uint64_t length, output_file& to);
