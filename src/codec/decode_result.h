// What a decoder gives back, for every format's decoders alike: the bytes
// it decoded, and how the decoding ended. Pure.
#pragma once

#include "byte_vector.h"

namespace codec {

enum class decode_status {
    ok,                  // the data decoded to their end (and their check holds, where the decoder checks one)
    damaged,             // the data hold what no writer puts there, or end before they should
    bad_check,           // decoded, but the check (CRC) of the bytes does not hold
    too_large,           // the data decode to more than the bound
    unsupported_method,  // a method no decoder here reads
    encrypted,           // encrypted: nothing is decoded
};

struct decode_result {
    decode_status status = decode_status::ok;
    byte_vector bytes;  // what was decoded: the whole data only when ok
};

}  // namespace codec
