// Files read at any offset and files written from start to end, with no
// platform handle or error number in view: an error is a file_error value,
// and error_text gives its text. One implementation per platform (file_io_posix.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

// The outcome of a step that can fail for a reason told to the user: nothing when it worked.
using step_failure = std::optional<std::string>;

// The platform's error code; 0 for none.
struct file_error {
    int code = 0;
    explicit operator bool() const { return code != 0; }
};
std::string error_text(file_error error);
// An error that the caller found itself: the data ended early.
file_error truncated_data_error();

class input_file {
public:
    input_file() = default;
    ~input_file();
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;

    file_error open(const std::string& path);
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

class output_file {
public:
    output_file() = default;
    ~output_file();
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;

    // A new file of a name of its own in `directory`, starting with `prefix`; path() names it.
    file_error create_unique(const std::string& directory, const std::string& prefix);
    // An existing file, written from its start; what lies past the end of the writing stays until truncate().
    file_error open_existing(const std::string& path);
    const std::string& path() const { return path_; }
    bool is_open() const { return handle_ != -1; }
    std::uint64_t position() const { return position_; }

    file_error write(const void* data, std::size_t size);
    // Copies `length` bytes of `from` at `offset`, sharing the blocks where the file system can.
    file_error copy_from(const input_file& from, std::uint64_t offset, std::uint64_t length);
    // Cuts the file off at the current position.
    file_error truncate();
    // Puts the written data on the storage device.
    file_error flush();
    file_error close();
    std::intptr_t native_handle() const { return handle_; }

private:
    file_error adopt(std::intptr_t handle, const std::string& path);

    std::intptr_t handle_ = -1;
    std::uint64_t position_ = 0;
    std::string path_;
};
