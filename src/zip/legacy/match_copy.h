// What the early PKZIP methods share beside the codec layer's low-bit-first
// bit reader, in which every one of them stores its codes: the copy of a
// match from the output already made.
#pragma once

#include <cstddef>
#include <cstdint>

#include "legacy/legacy_methods.h"

namespace zip::legacy {

// Copies `count` bytes from `distance` back in `out`; bytes before the start read as zeros.
inline void copy_back(byte_vector& out, std::size_t distance, std::size_t count, std::size_t size) {
    for (std::size_t i = 0; i < count && out.size() < size; ++i) {
        out.push_back(distance > out.size() ? 0 : out[out.size() - distance]);
    }
}

}  // namespace zip::legacy
