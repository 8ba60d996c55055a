// The platforms' common part of the files: identities compared, a stream's
// handle taken over, and the copy through memory where the system has no shortcut.
#include "file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

bool operator==(const file_identity& a, const file_identity& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified_seconds == b.modified_seconds && a.modified_nanoseconds == b.modified_nanoseconds;
}

void output_file::adopt(std::intptr_t handle, const std::string& path) {
    close();
    handle_ = handle;
    position_ = 0;
    path_ = path;
}

void stream_output::adopt(std::intptr_t handle, bool owned) {
    close();
    handle_ = handle;
    owned_ = owned;
}

file_error copy_through_memory(const input_file& from, std::uint64_t offset, std::uint64_t length, output_file& to) {
    std::vector<std::uint8_t> buffer(std::min<std::uint64_t>(length, 1 << 16));
    while (length > 0) {
        const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer.size()));
        if (file_error error = from.read_at(offset, buffer.data(), part)) return error;
        if (file_error error = to.write(buffer.data(), part)) return error;
        offset += part;
        length -= part;
    }
    return {};
}
