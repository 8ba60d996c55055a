// The platforms' common part of the files: identities compared, a stream's
// handle taken over, and the copy through memory where the system has no shortcut.
#include "file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// The most bytes that write() holds back before they go to the file in one.
constexpr std::size_t held_writes_limit = 1 << 16;

}  // namespace

bool operator==(const file_key& a, const file_key& b) { return a.device == b.device && a.inode == b.inode; }

bool operator==(const file_identity& a, const file_identity& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified_seconds == b.modified_seconds && a.modified_nanoseconds == b.modified_nanoseconds;
}

file_error input_file::take_opened(std::intptr_t handle, bool through_link, bool read_facts) {
    close();
    handle_ = handle;
    through_link_ = through_link;
    facts_ = entry_facts{};
    if (!read_facts) return {};
    if (file_error error = this->read_facts()) {
        close();
        return error;
    }
    return {};
}

input_file::input_file(input_file&& other) noexcept
    : handle_(other.handle_), owned_(other.owned_), through_link_(other.through_link_), facts_(other.facts_) {
    other.handle_ = -1;
}

input_file& input_file::operator=(input_file&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        owned_ = other.owned_;
        through_link_ = other.through_link_;
        facts_ = other.facts_;
        other.handle_ = -1;
    }
    return *this;
}

timespec input_file::modification_timespec() const {
    timespec time{};
    time.tv_sec = static_cast<std::time_t>(facts_.modified_seconds);
    time.tv_nsec = static_cast<long>(facts_.modified_nanoseconds);
    return time;
}

void input_file::read_through(const output_file& written) {
    close();
    handle_ = written.native_handle();
    owned_ = false;
    through_link_ = false;
    facts_ = entry_facts{};
    facts_.kind = entry_kind::regular;
    facts_.regular = true;
    facts_.size = written.position();
}

void output_file::adopt(std::intptr_t handle, const std::string& path) {
    close();
    handle_ = handle;
    position_ = 0;
    path_ = path;
    made_ = entry_facts{};
    held_writes_.clear();
}

file_error output_file::write(const void* data, std::size_t size) {
    const bool follows = position_ == held_at_ + held_writes_.size();
    if (!follows || held_writes_.size() + size > held_writes_limit) {
        if (file_error error = finish_writes()) return error;
    }
    if (size >= held_writes_limit) {
        if (file_error error = write_through(data, size, position_)) return error;
    } else {
        if (held_writes_.empty()) held_at_ = position_;
        const char* bytes = static_cast<const char*>(data);
        held_writes_.insert(held_writes_.end(), bytes, bytes + size);
    }
    position_ += size;
    return {};
}

file_error output_file::finish_writes() {
    if (held_writes_.empty()) return {};
    const file_error error = write_through(held_writes_.data(), held_writes_.size(), held_at_);
    held_writes_.clear();
    return error;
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
