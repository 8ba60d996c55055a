// Fuzz target: the DOS text line reader, as the list builders read a
// FILE_ID.DIZ (first read of 126 or 127 characters, then 127), checked
// against a plain model of text mode.
#include <cstdlib>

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
    return 0;
}
