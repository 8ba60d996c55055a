// MS-DOS text-mode reading and writing over the platform's sequential files.
#include "dos_text_file.h"

#include "cp437.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console.h"

namespace {

constexpr std::size_t buffer_size = 64 * 1024;
constexpr std::size_t first_read_after_seek = 4096;

// The first LF in [at, at + size), or nullptr. List lines are short, so an
// inline 16-byte scan beats a call to memchr for each.
const char* find_newline(const char* at, std::size_t size) {
#if defined(__SSE2__)
    const __m128i newline = _mm_set1_epi8('\n');
    while (size >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(block, newline));
        if (found != 0) return at + __builtin_ctz(static_cast<unsigned>(found));
        at += 16;
        size -= 16;
    }
#endif
    return static_cast<const char*>(std::memchr(at, '\n', size));
}

}  // namespace

std::unique_ptr<dos_text_reader> dos_text_reader::open(const std::string& path, letter_case rule, file_error* error,
                                                       text_end end) {
    std::optional<std::string> real = resolve_path(path, rule);
    if (!real) {
        if (error != nullptr) *error = file_error{ENOENT};
        return nullptr;
    }
    std::unique_ptr<dos_text_reader> reader(new dos_text_reader());
    reader->end_rule_ = end;
    if (file_error opened = reader->input_.open(*real)) {
        if (error != nullptr) *error = opened;
        return nullptr;
    }
    // Small until a read wants more: a look-up reads one entry, a scan the whole list.
    reader->buffer_.resize(first_read_after_seek);
    return reader;
}

std::unique_ptr<dos_text_reader> dos_text_reader::over(std::string text) {
    std::unique_ptr<dos_text_reader> reader(new dos_text_reader());
    // The whole text is the one buffer's fill; the end of the file follows it.
    reader->buffer_.assign(text.begin(), text.end());
    reader->end_ = reader->buffer_.size();
    reader->ctrl_z_at_ = reader->next_ctrl_z(0);
    reader->ended_ = true;
    return reader;
}

dos_text_reader::~dos_text_reader() = default;

bool dos_text_reader::fill() {
    if (ended_ || failed_) return false;
    std::size_t got = 0;
    // Right after a seek to one entry, a few KiB hold it: the rest is read when it is wanted.
    if (!after_seek_ && buffer_.size() < buffer_size) buffer_.resize(buffer_size);
    const std::size_t wanted = after_seek_ ? std::min(buffer_.size(), first_read_after_seek) : buffer_.size();
    after_seek_ = false;
    if (file_error error = input_.read_some(buffer_.data(), wanted, got)) {
        error_ = error;
        failed_ = true;
        return false;
    }
    if (got == 0) {
        ended_ = true;
        return false;
    }
    buffer_offset_ += end_;
    start_ = 0;
    end_ = got;
    ctrl_z_at_ = next_ctrl_z(0);
    return true;
}

bool dos_text_reader::seek(std::uint64_t offset) {
    if (file_error error = input_.seek(offset)) {
        error_ = error;
        return false;
    }
    buffer_offset_ = offset;
    start_ = end_ = ctrl_z_at_ = 0;
    met_end_ = ended_ = failed_ = false;
    after_seek_ = true;
    pieces_.clear();
    return true;
}

std::optional<file_identity> dos_text_reader::identity() const { return input_.identity(); }

std::size_t dos_text_reader::ctrl_z_free_end() {
    // A list reads on past a Ctrl-Z: the next one is looked for once the last is behind.
    if (ctrl_z_at_ < start_) ctrl_z_at_ = next_ctrl_z(start_);
    return std::min(end_, ctrl_z_at_);
}

std::size_t dos_text_reader::next_ctrl_z(std::size_t from) const {
    // Nothing to search in an empty stretch (memchr takes no null pointer, even for no bytes).
    if (from >= end_) return end_;
    const void* found = std::memchr(buffer_.data() + from, ctrl_z, end_ - from);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data()) : end_;
}

bool dos_text_reader::ctrl_z_ends_line(const std::string& line) {
    if (line.empty()) return false;
    if (start_ == end_ && !fill()) return false;
    const char next = buffer_[start_];
    return next != '\r' && next != '\n' && next != ctrl_z;
}

bool dos_text_reader::read_whole_line(line_view& line, std::size_t max_chars) {
    // The common case: the whole line, its LF included, lies in the buffer before any Ctrl-Z.
    const char* from = buffer_.data() + start_;
    const std::size_t before_ctrl_z = ctrl_z_free_end() - start_;
    const char* newline = find_newline(from, std::min(before_ctrl_z, max_chars + 1));
    if (newline == nullptr) return false;
    const char* content_end = (newline > from && newline[-1] == '\r') ? newline - 1 : newline;
    const std::size_t length = static_cast<std::size_t>(content_end - from);
    if (length + 1 > max_chars) return false;
    line.text = std::string_view(from, length);
    line.has_newline = true;
    start_ = static_cast<std::size_t>(newline + 1 - buffer_.data());
    return true;
}

read_status dos_text_reader::read_line(line_view& line, std::size_t max_chars) {
    if (start_ < end_ && read_whole_line(line, max_chars)) return read_status::line;
    read_status status = read_pieces(pieces_, max_chars);
    line.has_newline = !pieces_.empty() && pieces_.back() == '\n';
    line.text = std::string_view(pieces_).substr(0, pieces_.size() - (line.has_newline ? 1 : 0));
    return status;
}

void dos_text_reader::pass_over_lines(std::size_t max_chars, std::string_view first_chars) {
    // Each line passed over is one that a single read takes whole.
    line_view passed;
    const std::size_t stop = ctrl_z_free_end();
    while (start_ < stop) {
        const char* at = buffer_.data() + start_;
        const char first = (*at == '\r' && start_ + 1 < stop && at[1] == '\n') ? '\n' : *at;
        if (first_chars.find(first) != std::string_view::npos || !read_whole_line(passed, max_chars)) break;
    }
}

read_status dos_text_reader::read_line_starting_with(line_view& line, std::size_t max_chars,
                                                     std::string_view first_chars) {
    for (;;) {
        if (start_ < end_) pass_over_lines(max_chars, first_chars);
        read_status status = read_line(line, max_chars);
        if (status != read_status::line) return status;
        const char first = line.text.empty() ? '\n' : line.text[0];
        if ((line.text.empty() && !line.has_newline) || first_chars.find(first) != std::string_view::npos) {
            return status;
        }
    }
}

read_status dos_text_reader::read_line(std::string& line, std::size_t max_chars) {
    line_view view;
    read_status status = read_line(view, max_chars);
    line.assign(view.text);
    if (view.has_newline) line += '\n';
    return status;
}

read_status dos_text_reader::read_pieces(std::string& line, std::size_t max_chars) {
    line.clear();
    while (line.size() < max_chars) {
        if (start_ == end_ && !fill()) {
            met_end_ = true;
            break;
        }
        // Copy the plain characters up to the next one that needs a look.
        const char* from = buffer_.data() + start_;
        const char* limit = buffer_.data() + std::min(end_, start_ + (max_chars - line.size()));
        const char* at = from;
        while (at < limit && *at != '\n' && *at != '\r' && *at != ctrl_z) ++at;
        line.append(from, static_cast<std::size_t>(at - from));
        start_ += static_cast<std::size_t>(at - from);
        if (at == limit) continue;

        char c = *at;
        ++start_;
        if (c == ctrl_z) {
            if (end_rule_ == text_end::at_end_of_file) {
                if (!ctrl_z_ends_line(line)) continue;
                line += '\n';
                return read_status::line;
            }
            ended_ = true;
            start_ = end_;
            met_end_ = true;
            break;
        }
        // A CR stays a character unless an LF follows it, maybe past the buffer's end.
        if (c == '\r' && (start_ < end_ || fill()) && buffer_[start_] == '\n') {
            ++start_;
            c = '\n';
        }
        line += c;
        if (c == '\n') return read_status::line;
    }
    if (failed_) return read_status::error;
    if (line.empty() && met_end_) return read_status::end_of_file;
    return read_status::line;
}

std::unique_ptr<dos_text_writer> dos_text_writer::append(const std::string& path, file_error* error) {
    std::unique_ptr<dos_text_writer> writer(new dos_text_writer());
    if (file_error opened = writer->output_.append(path.empty() ? path : resolve_for_creation(path))) {
        if (error != nullptr) *error = opened;
        return nullptr;
    }
    writer->buffer_.reserve(buffer_size);
    return writer;
}

std::unique_ptr<dos_text_writer> dos_text_writer::standard_output() {
    std::unique_ptr<dos_text_writer> writer(new dos_text_writer());
    writer->output_.standard_output();
    writer->to_console_ = console_converts_standard_output();
    writer->buffer_.reserve(buffer_size);
    return writer;
}

dos_text_writer::~dos_text_writer() {
    if (open_) close();
}

void dos_text_writer::put_bytes(const char* data, std::size_t size) {
    if (failed_) return;
    if (to_console_) {
        if (file_error error = console_write_standard_output(std::string_view(data, size))) {
            failed_ = true;
            error_ = error;
        }
        return;
    }
    if (file_error error = output_.write(data, size)) {
        failed_ = true;
        error_ = error;
    }
}

std::string dos_text(std::string_view text) {
    std::string converted;
    converted.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') converted += '\r';
        converted += c;
    }
    return converted;
}

void dos_text_writer::write(std::string_view text) {
    for (char c : text) {
        if (c == '\n') buffer_.push_back('\r');
        buffer_.push_back(c);
        if (buffer_.size() >= buffer_size) flush();
    }
}

bool dos_text_writer::flush() {
    if (!buffer_.empty()) {
        put_bytes(buffer_.data(), buffer_.size());
        buffer_.clear();
    }
    return !failed_;
}

bool dos_text_writer::sync() {
    if (!flush()) return false;
    if (file_error error = output_.sync()) {
        failed_ = true;
        error_ = error;
        return false;
    }
    return true;
}

bool dos_text_writer::close() {
    bool ok = flush();
    if (file_error error = output_.close(); error && ok) {
        failed_ = true;
        error_ = error;
        ok = false;
    }
    open_ = false;
    return ok;
}
