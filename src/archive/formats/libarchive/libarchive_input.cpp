// The callbacks that feed libarchive from a byte_source, and the choice of
// the one format reader.
#include "libarchive_input.h"

#include <algorithm>
#include <cstdio>

namespace libarchive_glue {
namespace {

// What one read callback hands libarchive.
constexpr std::size_t block_size = 64 * 1024;

int enable_format(archive* reader, library_format format) {
    switch (format) {
    case library_format::rar4: return archive_read_support_format_rar(reader);
    case library_format::rar5: return archive_read_support_format_rar5(reader);
    case library_format::seven_zip: return archive_read_support_format_7zip(reader);
    case library_format::cab: return archive_read_support_format_cab(reader);
    case library_format::none: break;
    }
    return ARCHIVE_FATAL;
}

}  // namespace

libarchive_input::libarchive_input(const formats::byte_source& bytes, archive_start start)
    : bytes_(bytes), base_(std::min(start.offset, bytes.size())), size_(bytes.size() - base_), block_(block_size),
      archive_(archive_read_new()) {
    if (archive_ == nullptr) return;
    if (enable_format(archive_, start.format) != ARCHIVE_OK) return;
    archive_read_set_read_callback(archive_, read);
    archive_read_set_seek_callback(archive_, seek);
    archive_read_set_skip_callback(archive_, skip);
    archive_read_set_callback_data(archive_, this);
    opened_ = archive_read_open1(archive_) == ARCHIVE_OK;
}

libarchive_input::~libarchive_input() {
    if (archive_ != nullptr) archive_read_free(archive_);
}

std::string libarchive_input::error() const {
    const char* text = archive_ != nullptr ? archive_error_string(archive_) : nullptr;
    return text != nullptr ? text : "";
}

la_ssize_t libarchive_input::read(archive* reader, void* self, const void** block) {
    auto& input = *static_cast<libarchive_input*>(self);
    *block = input.block_.data();
    if (input.position_ >= input.size_) return 0;
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(input.block_.size(), input.size_ - input.position_));
    if (!input.bytes_.read_at(input.base_ + input.position_, input.block_.data(), length)) {
        archive_set_error(reader, -1, "read error");  // -1: libarchive's own "miscellaneous error"
        return ARCHIVE_FATAL;
    }
    input.position_ += length;
    return static_cast<la_ssize_t>(length);
}

la_int64_t libarchive_input::seek(archive*, void* self, la_int64_t offset, int whence) {
    auto& input = *static_cast<libarchive_input*>(self);
    const auto size = static_cast<la_int64_t>(input.size_);
    la_int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<la_int64_t>(input.position_);
    else if (whence == SEEK_END) base = size;
    else if (whence != SEEK_SET) return ARCHIVE_FATAL;
    // Nothing before the start or past the end.
    if ((offset < 0 && base < -offset) || (offset > 0 && offset > size - base)) return ARCHIVE_FATAL;
    input.position_ = static_cast<std::uint64_t>(base + offset);
    return base + offset;
}

la_int64_t libarchive_input::skip(archive*, void* self, la_int64_t request) {
    auto& input = *static_cast<libarchive_input*>(self);
    if (request <= 0) return 0;
    const std::uint64_t left = input.size_ - std::min(input.position_, input.size_);
    const std::uint64_t skipped = std::min<std::uint64_t>(static_cast<std::uint64_t>(request), left);
    input.position_ += skipped;
    return static_cast<la_int64_t>(skipped);
}

}  // namespace libarchive_glue
