// The bytes of an archive as the format readers see them: a size and reads
// at any offset. The readers use nothing else of the file, so that they can
// be tested on bytes in memory and fed from a file by the archive layer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "byte_vector.h"

namespace formats {

class byte_source {
public:
    virtual ~byte_source() = default;
    virtual std::uint64_t size() const = 0;
    // Reads exactly `length` bytes at `offset`; false when the bytes are not
    // all there (past the end, or a read error).
    virtual bool read_at(std::uint64_t offset, void* data, std::size_t length) const = 0;
};

// `length` bytes at `offset`; nothing when they are not all there.
inline std::optional<byte_vector> read_bytes(const byte_source& bytes, std::uint64_t offset, std::uint64_t length) {
    if (offset > bytes.size() || length > bytes.size() - offset) return std::nullopt;
    byte_vector data(static_cast<std::size_t>(length));
    if (!bytes.read_at(offset, data.data(), data.size())) return std::nullopt;
    return data;
}

// The bytes from `offset` on, at most `most`: fewer where the file ends
// first, none when they cannot be read.
inline byte_vector read_up_to(const byte_source& bytes, std::uint64_t offset, std::uint64_t most) {
    if (offset >= bytes.size()) return {};
    byte_vector data(static_cast<std::size_t>(std::min<std::uint64_t>(most, bytes.size() - offset)));
    if (!bytes.read_at(offset, data.data(), data.size())) return {};
    return data;
}

// Bytes held in memory, for the tests and the fuzz targets.
class memory_source : public byte_source {
public:
    memory_source(const std::uint8_t* data, std::size_t length) : data_(data), length_(length) {}
    explicit memory_source(const byte_vector& bytes) : memory_source(bytes.data(), bytes.size()) {}
    std::uint64_t size() const override { return length_; }
    bool read_at(std::uint64_t offset, void* data, std::size_t length) const override {
        if (offset > length_ || length > length_ - offset) return false;
        if (length > 0) std::memcpy(data, data_ + offset, length);
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t length_;
};

}  // namespace formats
