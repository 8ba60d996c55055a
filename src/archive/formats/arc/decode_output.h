// What the ARC decoders give: the bytes decoded, kept up to a limit past
// which a decoder stops, and how the decoding ended. The stages of a method
// (Huffman or LZW, then the run-length expansion) pass bytes on as sinks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "byte_source.h"

// For a decoder told no member size.
constexpr std::size_t unknown_size = static_cast<std::size_t>(-1);

enum class decode_status {
    ok,         // the stream decoded to its end
    damaged,    // the stream holds what no ARC writer puts there
    too_large,  // the stream decodes to more than the limit
};

struct decode_result {
    decode_status status = decode_status::ok;
    byte_vector bytes;  // never more than the limit
};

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

    // The result: too large once over the limit, else damaged unless `stream_ok`.
    decode_result finish(bool stream_ok) {
        decode_result result;
        result.status = overflowed_ ? decode_status::too_large : stream_ok ? decode_status::ok : decode_status::damaged;
        result.bytes.swap(bytes_);
        return result;
    }

private:
    std::size_t limit_;
    byte_vector bytes_;
    bool overflowed_ = false;
};
