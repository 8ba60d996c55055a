// The callbacks that feed lhasa from a byte_source.
#include "lha_input.h"

#include <algorithm>

namespace lha {
namespace {

// lhasa asks for small blocks; a read never gives more than this.
constexpr std::uint64_t largest_read = 64 * 1024;

}  // namespace

input_stream::input_stream(const formats::byte_source& bytes, std::uint64_t start) : bytes_(bytes), position_(start) {
    type_.read = read;
    type_.skip = skip;
    type_.close = nullptr;
    stream_ = lha_input_stream_new(&type_, this);
    if (stream_ != nullptr) reader_ = lha_reader_new(stream_);
    if (reader_ != nullptr) lha_reader_set_dir_policy(reader_, LHA_READER_DIR_PLAIN);
}

input_stream::~input_stream() {
    if (reader_ != nullptr) lha_reader_free(reader_);
    if (stream_ != nullptr) lha_input_stream_free(stream_);
}

int input_stream::read(void* self, void* buffer, size_t length) {
    auto& input = *static_cast<input_stream*>(self);
    if (input.position_ >= input.bytes_.size()) return 0;
    const std::uint64_t count = std::min<std::uint64_t>({length, input.bytes_.size() - input.position_, largest_read});
    if (!input.bytes_.read_at(input.position_, buffer, static_cast<std::size_t>(count))) return -1;
    input.position_ += count;
    return static_cast<int>(count);
}

int input_stream::skip(void* self, size_t length) {
    auto& input = *static_cast<input_stream*>(self);
    const std::uint64_t left = input.bytes_.size() - std::min(input.position_, input.bytes_.size());
    if (length > left) {
        input.position_ = input.bytes_.size();
        return 0;
    }
    input.position_ += length;
    return 1;
}

size_t compressed_feed::read(void* buffer, size_t length, void* self) {
    auto& feed = *static_cast<compressed_feed*>(self);
    const std::uint64_t count = std::min<std::uint64_t>({length, feed.left_, largest_read});
    if (count == 0 || !feed.bytes_.read_at(feed.position_, buffer, static_cast<std::size_t>(count))) return 0;
    feed.position_ += count;
    feed.left_ -= count;
    return static_cast<size_t>(count);
}

}  // namespace lha
