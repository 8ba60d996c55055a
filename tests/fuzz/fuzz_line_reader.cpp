// Fuzz target: the DOS text line reader, as the list builders read a
// FILE_ID.DIZ (first read of 126 or 127 characters, then 127), checked
// against a plain model of text mode; and as ZTAG reads a file list (reads
// of 126 characters to the end of the file), against a model of that rule.
#include <cstdlib>
#include <vector>

#include "dos_text_file.h"
#include "fuzz_support.h"

namespace {

// Text mode as a model: CR LF becomes LF, a Ctrl-Z ends the text.
std::string text_mode(const std::uint8_t* data, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size && data[i] != 0x1A; ++i) {
        if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') continue;
        out += static_cast<char>(data[i]);
    }
    return out;
}

// A list as a model, one byte at a time: reads of at most `limit`
// characters; a Ctrl-Z with text of the read before it and a character other
// than CR, LF or Ctrl-Z after it ends the read as a line end; every other is skipped.
std::vector<std::string> list_reads(const std::uint8_t* data, std::size_t size, std::size_t limit) {
    std::vector<std::string> reads;
    std::string read;
    for (std::size_t i = 0; i < size;) {
        if (read.size() == limit) {
            reads.push_back(read);
            read.clear();
            continue;
        }
        const char c = static_cast<char>(data[i++]);
        if (c == 0x1A) {
            const bool text_follows = i < size && data[i] != '\r' && data[i] != '\n' && data[i] != 0x1A;
            if (read.empty() || !text_follows) continue;
            reads.push_back(read + '\n');
            read.clear();
            continue;
        }
        if (c == '\r' && i < size && data[i] == '\n') continue;
        read += c;
        if (c == '\n') {
            reads.push_back(read);
            read.clear();
        }
    }
    if (!read.empty()) reads.push_back(read);
    return reads;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t first_limit = 126 + (data[0] & 1);
    memory_file file(data + 1, size - 1);
    if (!file.ok()) return 0;
    auto reader = dos_text_reader::open(file.path(), letter_case::exact);
    if (!reader) return 0;
    std::string all, line;
    for (bool first = true; !reader->at_end(); first = false) {
        const std::size_t limit = first ? first_limit : 127;
        read_status status = reader->read_line(line, limit);
        if (status == read_status::error || line.size() > limit) std::abort();
        if (status == read_status::end_of_file && !line.empty()) std::abort();
        if (line.find('\n') != std::string::npos && line.find('\n') != line.size() - 1) std::abort();
        all += line;
    }
    if (all != text_mode(data + 1, size - 1)) std::abort();

    auto list = dos_text_reader::open_list(file.path(), letter_case::exact);
    if (!list) return 0;
    std::vector<std::string> reads;
    while (list->read_line(line, 126) == read_status::line) reads.push_back(line);
    if (reads != list_reads(data + 1, size - 1, 126)) std::abort();
    return 0;
}
