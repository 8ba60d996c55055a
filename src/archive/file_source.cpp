// Reads of an archive for the format readers, through a window of the file.
#include "file_source.h"

#include <algorithm>
#include <cstring>

bool file_source::read_at(std::uint64_t offset, void* data, std::size_t length) const {
    const std::uint64_t size = file_.size();
    if (offset > size || length > size - offset) return false;
    if (length == 0) return true;
    // A span as large as the window goes straight from the file.
    if (length >= window_size) return !file_.read_at(offset, data, length);
    const bool inside = offset >= window_offset_ && offset - window_offset_ + length <= window_length_;
    if (!inside) {
        if (!window_) window_ = std::make_unique<std::uint8_t[]>(window_size);
        const std::size_t fill = std::max(length, filled_before_ ? window_size : first_window_size);
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(fill, size - offset));
        filled_before_ = true;
        window_length_ = 0;
        if (file_.read_at(offset, window_.get(), wanted)) return false;
        window_offset_ = offset;
        window_length_ = wanted;
    }
    std::memcpy(data, window_.get() + (offset - window_offset_), length);
    return true;
}
