// lhasa's reader over a byte_source, from a given offset, through lhasa's
// LHAInputStreamType callbacks (the archive layer hands us an open file,
// never a path), and a feed of one member's compressed bytes to an lhasa
// decoder. Uses liblhasa and byte_source only.
#pragma once

#include <lhasa.h>

#include <cstdint>

#include "byte_source.h"

namespace lha {

class input_stream {
public:
    input_stream(const formats::byte_source& bytes, std::uint64_t start);
    ~input_stream();
    input_stream(const input_stream&) = delete;
    input_stream& operator=(const input_stream&) = delete;

    LHAReader* reader() { return reader_; }

private:
    static int read(void* self, void* buffer, size_t length);
    static int skip(void* self, size_t length);

    const formats::byte_source& bytes_;
    std::uint64_t position_;
    LHAInputStreamType type_{};
    LHAInputStream* stream_ = nullptr;
    LHAReader* reader_ = nullptr;
};

// The compressed bytes of one member: `length` bytes from `position`.
class compressed_feed {
public:
    compressed_feed(const formats::byte_source& bytes, std::uint64_t position, std::uint64_t length)
        : bytes_(bytes), position_(position), left_(length) {}
    // An lhasa decoder callback; `self` is a compressed_feed.
    static size_t read(void* buffer, size_t length, void* self);

private:
    const formats::byte_source& bytes_;
    std::uint64_t position_;
    std::uint64_t left_;
};

}  // namespace lha
