// MS-DOS text-mode files: reading folds CR LF into a newline and stops at a
// Ctrl-Z, or reads a file list to its real end (text_end); writing turns
// every newline into CR LF and never adds a Ctrl-Z. Both are buffered and
// copy all other bytes unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_io.h"
#include "path_lookup.h"

enum class read_status { line, end_of_file, error };

// Where a text read ends. A description (FILE_ID.DIZ) is read as MS-DOS text
// mode reads it: up to its first Ctrl-Z. A file list is read to the end of
// the file, since lists are joined and appended to after a Ctrl-Z: a Ctrl-Z
// that stands within a line, text on both sides of it, is where a list that
// ended without a line end was joined to the next, and ends that line; any
// other Ctrl-Z (a final one, a run of them, one at the start or the end of a
// line) is skipped, as if it were not there.
enum class text_end { at_first_ctrl_z, at_end_of_file };

// One line as read, without copying where it can be helped: `text` without
// its newline, valid until the next read.
struct line_view {
    std::string_view text;
    bool has_newline = false;
};

class dos_text_reader {
public:
    // Nothing when the file cannot be opened, the system's reason in `error` when one is given.
    static std::unique_ptr<dos_text_reader> open(const std::string& path, letter_case rule,
                                                 file_error* error = nullptr,
                                                 text_end end = text_end::at_first_ctrl_z);
    // A file list, read to the end of the file.
    static std::unique_ptr<dos_text_reader> open_list(const std::string& path, letter_case rule,
                                                      file_error* error = nullptr) {
        return open(path, rule, error, text_end::at_end_of_file);
    }
    // The same reads over `text` held in memory, as over a file of those bytes.
    static std::unique_ptr<dos_text_reader> over(std::string text);
    ~dos_text_reader();
    dos_text_reader(const dos_text_reader&) = delete;
    dos_text_reader& operator=(const dos_text_reader&) = delete;

    // Like fgets: reads into `line` up to and including the next newline, but
    // at most `max_chars` characters (CR LF counting as one). `end_of_file`
    // when nothing was left to read; `error` on a read error (error() says which).
    read_status read_line(std::string& line, std::size_t max_chars);
    // The same read, handing out a view of the line.
    read_status read_line(line_view& line, std::size_t max_chars);
    // Reads on to the next line whose first character is one of `first_chars`,
    // passing over the others as if each had been read (a line that takes
    // more than one read is always read, since its later pieces count too).
    read_status read_line_starting_with(line_view& line, std::size_t max_chars, std::string_view first_chars);
    // True once a read has met the end of the text (C's feof).
    bool at_end() const { return met_end_; }
    // Where the next read starts, counted in the file's bytes.
    std::uint64_t offset() const { return buffer_offset_ + start_; }
    // Goes to `offset` in the file, as if nothing had been read; false on failure (error() says which).
    bool seek(std::uint64_t offset);
    // The open file's identity, or nothing when the system cannot tell it.
    std::optional<file_identity> identity() const;
    // The system's reason for the last read or seek that failed.
    file_error error() const { return error_; }

private:
    dos_text_reader() = default;
    bool fill();  // false at the end of the file or on an error
    bool read_whole_line(line_view& line, std::size_t max_chars);
    void pass_over_lines(std::size_t max_chars, std::string_view first_chars);
    read_status read_pieces(std::string& line, std::size_t max_chars);
    // The end of the span from start_ that holds no Ctrl-Z (the next one, or end_).
    std::size_t ctrl_z_free_end();
    // The index of the first Ctrl-Z in the buffer from `from` to end_, or end_.
    std::size_t next_ctrl_z(std::size_t from) const;
    // Reads on after a Ctrl-Z met in a list: true when it ends the line being read.
    bool ctrl_z_ends_line(const std::string& line);
    stream_input input_;
    text_end end_rule_ = text_end::at_first_ctrl_z;
    std::vector<char> buffer_;
    std::uint64_t buffer_offset_ = 0;  // of the buffer's first byte in the file
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    std::size_t ctrl_z_at_ = 0;  // of the next Ctrl-Z in the buffer at or after start_, or end_; may lag behind start_
    bool met_end_ = false;
    bool ended_ = false;   // Ctrl-Z or end of file seen
    bool failed_ = false;
    file_error error_;
    bool after_seek_ = false;  // the next fill is the first after a seek
    std::string pieces_;  // a line put together from several buffers or with CRs to fold
};

// The text as text mode writes it: each newline as CR LF.
std::string dos_text(std::string_view text);

class dos_text_writer {
public:
    // Opens for appending, finding an existing file whatever its case;
    // creates it otherwise (mode 0666 less the umask). Nothing when it
    // cannot, the system's reason in `error` when one is given.
    static std::unique_ptr<dos_text_writer> append(const std::string& path, file_error* error = nullptr);
    // Writes to standard output, which close() flushes but leaves open. When
    // that is a terminal, code page 437 text is shown converted for it (UTF-8
    // on a UTF-8 locale); to a file or a pipe the bytes go unchanged.
    static std::unique_ptr<dos_text_writer> standard_output();
    ~dos_text_writer();
    dos_text_writer(const dos_text_writer&) = delete;
    dos_text_writer& operator=(const dos_text_writer&) = delete;

    void write(std::string_view text);
    bool flush();          // false when any write so far has failed
    bool sync();           // flushes, then puts the file on the storage device; false on any error
    bool close();          // flushes and closes; false on any error
    bool failed() const { return failed_; }
    // The system's reason for the first write that failed.
    file_error error() const { return error_; }

private:
    dos_text_writer() = default;
    void put_bytes(const char* data, std::size_t size);
    stream_output output_;
    bool open_ = true;
    bool to_console_ = false;  // standard output on a terminal that shows code page 437 converted
    std::vector<char> buffer_;
    bool failed_ = false;
    file_error error_;
};
