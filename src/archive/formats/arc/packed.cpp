// The run-length expansion of ARC, a byte at a time.
#include "packed.h"

namespace arc {

bool rle90_expander::put(std::uint8_t byte) {
    if (damaged_) return false;
    if (!after_marker_) {
        if (byte == rle90_marker) {
            after_marker_ = true;
            return true;
        }
        last_ = byte;
        have_last_ = true;
        return out_.put(byte);
    }
    after_marker_ = false;
    if (byte == 0) return out_.put(rle90_marker);
    // A run counts the byte already written: `byte - 1` more copies of it.
    if (!have_last_) {
        damaged_ = true;
        return false;
    }
    for (unsigned copy = 1; copy < byte; ++copy) {
        if (!out_.put(last_)) return false;
    }
    return true;
}

codec::decode_result decode_packed(const std::uint8_t* data, std::size_t length, std::size_t limit) {
    bounded_output out(limit);
    rle90_expander runs(out);
    for (std::size_t i = 0; i < length; ++i) {
        if (!runs.put(data[i])) break;
    }
    return out.finish(runs.well_formed());
}

}  // namespace arc
