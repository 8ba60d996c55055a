// The files of one directory that others may write (an area), opened by
// their plain names: never through a link, never blocking on a FIFO or a
// device, and checked on the open handle before a byte is read or written.
// What the recovery of the replacements uses. One implementation per
// platform (posix/ and win32/area_entry.cpp) beside the common part (area_entry.cpp).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "file_io.h"
#include "file_lock.h"

// What an entry is, as the system tells it without following a link.
struct entry_facts {
    bool regular = false;       // a plain file: no link, directory, FIFO or device (Windows: no reparse point)
    std::uint64_t links = 0;
    bool users_own = false;     // owned by the running user (Windows: no owner is looked at)
    bool private_mode = false;  // mode 0600 exactly (Windows: no mode is looked at)
    file_key key;               // Windows: volume serial and file index
    std::uint64_t size = 0;
};

class area_directory {
public:
    area_directory() = default;
    ~area_directory();
    area_directory(const area_directory&) = delete;
    area_directory& operator=(const area_directory&) = delete;

    file_error open(const std::string& path);
    const std::string& path() const { return path_; }
    const file_key& key() const { return key_; }
    // What `name` (a plain name of this directory) is; an error when there is none.
    file_error look(const std::string& name, entry_facts& facts) const;
    // Removes `name` when it still is the file `key`.
    file_error remove(const std::string& name, const file_key& key) const;
    // Puts the directory's entries on the storage device.
    file_error flush() const;
    std::intptr_t native_handle() const { return handle_; }

private:
    std::intptr_t handle_ = -1;
    std::string path_;
    file_key key_;
};

class area_file {
public:
    area_file() = default;
    ~area_file();
    area_file(const area_file&) = delete;
    area_file& operator=(const area_file&) = delete;

    // Opens `name` of `directory` when it is a regular file (looked at
    // before it is opened, and again on the open handle); for writing when `write`.
    file_error open(const area_directory& directory, const std::string& name, bool write);
    const entry_facts& facts() const { return facts_; }
    file_error read_at(std::uint64_t offset, void* data, std::size_t size) const;
    file_error write_at(std::uint64_t offset, const void* data, std::size_t size);
    file_error truncate(std::uint64_t size);
    file_error set_modification_time(const timespec& time);
    file_error flush();
    // The file's lock (the one file_lock takes): false when another holds it
    // and `wait` is not asked, or when it cannot be had.
    bool lock(lock_mode mode, bool wait);
    void close();

private:
    // The platform's: opens the name as itself and describes the open file (area_entry.cpp the rest).
    file_error open_handle(const area_directory& directory, const std::string& name, bool write);

    std::intptr_t handle_ = -1;
    entry_facts facts_;
};

// The identity of a file this layer has open as `native_handle` (input_file, output_file).
file_key key_of_open(std::intptr_t native_handle);
