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
#include <vector>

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

// What names one file on one device, whatever its size or times.
struct file_key {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};
bool operator==(const file_key& a, const file_key& b);
inline bool operator!=(const file_key& a, const file_key& b) { return !(a == b); }

enum class entry_kind { regular, directory, link, other };

// What an entry is, read without following it (area_entry.h), or what an
// open file is, read once from its handle and passed along.
struct entry_facts {
    entry_kind kind = entry_kind::other;
    bool regular = false;        // kind is regular: a plain file, no link, directory, FIFO or device
    std::uint64_t links = 0;
    bool users_own = false;      // owned by the running user (Windows: the token's user or its default owner)
    bool private_mode = false;   // mode 0600 exactly (Windows: there is no mode, so always)
    file_key key;                // device and inode (Windows: volume serial and file index)
    std::uint64_t size = 0;      // of a regular file; 0 for any other
    // The time its status last changed (ctime), which no user can set back.
    std::int64_t changed_seconds = 0;
    std::int64_t changed_nanoseconds = 0;
    // The time it was last written.
    std::int64_t modified_seconds = 0;
    std::int64_t modified_nanoseconds = 0;
    // The owner, group and mode bits as POSIX keeps them (on Windows 0: a
    // replacement there reads the attributes it keeps by name).
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint32_t mode = 0;
};

class output_file;

class input_file {
public:
    input_file() = default;
    ~input_file();
    input_file(input_file&& other) noexcept;
    input_file& operator=(input_file&& other) noexcept;
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;

    // Opens the file `path` names, following links (a FIFO opened without
    // blocking, and never read: only a regular file has a size), and reads
    // its facts from the handle; without `read_facts` they are read later
    // (read_facts(), once a lock is held) and size() is 0 until then.
    file_error open(const std::string& path, bool read_facts = true);
    // Reads the open file's facts again from its handle.
    file_error read_facts();
    // Reads the file that `written` writes, through `written`'s own handle,
    // which stays `written`'s: this one never closes it. Its size is what
    // `written` has written (after its finish_writes()).
    void read_through(const output_file& written);
    // Closes the file before the object's end: Windows replaces no file that is open.
    void close();
    // Closes the file where the system replaces no file that is open
    // (Windows); elsewhere it stays open, for its replacement to read its owner and attributes through.
    void close_for_replacement();
    bool is_open() const { return handle_ != -1; }
    const entry_facts& facts() const { return facts_; }
    // Whether the path's last part was a symbolic link to the file (POSIX;
    // on Windows false: the replacement there follows the path itself).
    bool opened_through_link() const { return through_link_; }
    std::uint64_t size() const { return facts_.size; }
    std::time_t modification_time() const { return static_cast<std::time_t>(facts_.modified_seconds); }
    timespec modification_timespec() const;
    // Reads exactly `size` bytes from `offset`; an error when the file ends first.
    file_error read_at(std::uint64_t offset, void* data, std::size_t size) const;
    // Asks the disk now for the bytes from `offset` to `offset` + `length`,
    // which a read will want soon (read-ahead); nothing where the system
    // takes no such hint.
    void expect_reads(std::uint64_t offset, std::uint64_t length) const;
    std::intptr_t native_handle() const { return handle_; }

private:
    // Takes `handle`, just opened by open(), and reads its facts when asked.
    file_error take_opened(std::intptr_t handle, bool through_link, bool read_facts);

    std::intptr_t handle_ = -1;
    bool owned_ = true;  // false for a handle read through (read_through)
    bool through_link_ = false;
    entry_facts facts_;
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
    // The open file's identity as it was when it was opened, or nothing when
    // the system cannot tell it (identity_of tells whether its name still stands for it so).
    std::optional<file_identity> identity() const { return identity_; }

private:
    std::intptr_t handle_ = -1;
    std::optional<file_identity> identity_;
    // A file that seeks is read at an offset of its own: one call a read, none a seek.
    bool seekable_ = false;
    std::uint64_t position_ = 0;
};

// The identity of the file `path` names now, following links; nothing when there is none.
std::optional<file_identity> identity_of(const std::string& path);

// Whether another program may replace a file that this one holds open (POSIX;
// not Windows), so that a file may stay open while others may change it.
bool open_files_may_be_replaced();

// A text file written in sequence: a file made anew or emptied, the end of a
// file, or standard output.
class stream_output {
public:
    stream_output() = default;
    ~stream_output();
    stream_output(const stream_output&) = delete;
    stream_output& operator=(const stream_output&) = delete;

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
    // On POSIX it is made with the mode bits `mode` less the umask, and never
    // writable by others than the user.
    file_error create_unique(const std::string& directory, const std::string& prefix,
                             const hash_key* run_key = nullptr, std::uint32_t mode = 0600);
    // An existing file, written from its start; what lies past the end of the writing stays until truncate().
    file_error open_existing(const std::string& path);
    const std::string& path() const { return path_; }
    bool is_open() const { return handle_ != -1; }
    // What create_unique's file was when it was made (its key; on POSIX its
    // owner, group and mode too); empty for open_existing's.
    const entry_facts& facts_when_made() const { return made_; }
    std::uint64_t position() const { return position_; }
    // Where the next write goes.
    void set_position(std::uint64_t position) { position_ = position; }

    // Writes the span at the position; small writes that follow one another
    // are held and go to the file in one (finish_writes, and every call
    // below but set_position, first puts them there).
    file_error write(const void* data, std::size_t size);
    // Puts the writes held back into the file: an error of theirs shows here.
    file_error finish_writes();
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
    // The platform's: writes the whole span at `offset`.
    file_error write_through(const void* data, std::size_t size, std::uint64_t offset);

    std::intptr_t handle_ = -1;
    std::uint64_t position_ = 0;
    std::string path_;
    entry_facts made_;
    // The writes held back, which go to the file from `held_at_` on.
    std::vector<char> held_writes_;
    std::uint64_t held_at_ = 0;
};

// Whether reserve() failed only because the file system sets no room aside.
bool reservation_unsupported(file_error error);

// Puts the directory's entries (a file made, renamed or removed there) on
// the storage device, where the system needs to be asked for it.
file_error flush_directory(const std::string& directory);

// Copies `length` bytes of `from` at `offset` to `to`'s position by reading
// and writing (file_io.cpp): copy_from's way where the system has no shortcut.
file_error copy_through_memory(const input_file& from, std::uint64_t offset, std::uint64_t length, output_file& to);
