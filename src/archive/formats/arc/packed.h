// Method 3, "packed": a run of three or more equal bytes is written as the
// byte, 0x90 and the run's length; 0x90 followed by 0 is the byte 0x90
// itself. The same expansion is the last stage of methods 4, 6, 7 and 8.
#pragma once

#include "decode_output.h"

namespace arc {

constexpr std::uint8_t rle90_marker = 0x90;

class rle90_expander : public byte_sink {
public:
    explicit rle90_expander(byte_sink& out) : out_(out) {}
    // False once the output takes no more or the stream is damaged.
    bool put(std::uint8_t byte) override;
    // Whether the stream holds nothing damaged and does not end between a marker and its count.
    bool well_formed() const { return !damaged_ && !after_marker_; }

private:
    byte_sink& out_;
    bool after_marker_ = false;
    bool have_last_ = false;  // a run repeats the last byte written other than through 0x90 0
    std::uint8_t last_ = 0;
    bool damaged_ = false;
};

codec::decode_result decode_packed(const std::uint8_t* data, std::size_t length, std::size_t limit);

}  // namespace arc
