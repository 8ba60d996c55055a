// How the ARC decoders give their output: the bytes decoded, kept up to a
// limit past which a decoder stops, as the codec layer's decode_result (ok,
// damaged or too_large, with the bytes decoded so far). The stages of a method
// (Huffman or LZW, then the run-length expansion) pass bytes on as sinks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "byte_vector.h"
#include "decode_result.h"

namespace arc {

// For a decoder told no member size.
constexpr std::size_t unknown_size = static_cast<std::size_t>(-1);

// Where a stage puts the bytes it decodes; false once it takes no more
// (its output is full, or what it was given is damaged).
class byte_sink {
public:
    virtual ~byte_sink() = default;
    virtual bool put(std::uint8_t byte) = 0;
};

// The last stage: keeps at most `limit` bytes and notes an attempt to put more.
class bounded_output : public byte_sink {
public:
    explicit bounded_output(std::size_t limit) : limit_(limit) {}
    bool put(std::uint8_t byte) override {
        if (bytes_.size() >= limit_) {
            overflowed_ = true;
            return false;
        }
        bytes_.push_back(byte);
        return true;
    }
    bool overflowed() const { return overflowed_; }
    std::size_t size() const { return bytes_.size(); }

    // The result: too large once over the limit, else damaged unless `stream_ok`;
    // the bytes decoded so far in any case.
    codec::decode_result finish(bool stream_ok) {
        codec::decode_result result;
        result.status = overflowed_ ? codec::decode_status::too_large : stream_ok ? codec::decode_status::ok : codec::decode_status::damaged;
        result.bytes.swap(bytes_);
        return result;
    }

private:
    std::size_t limit_;
    byte_vector bytes_;
    bool overflowed_ = false;
};

}  // namespace arc
