// The programs' own first bytes.
#include "program_stub.h"

#include <cstdint>

namespace formats {

// Each size is checked before its read, so a file of two or three bytes can still match MZ.
bool opens_as_program(const byte_source& bytes) {
    std::uint8_t head[4] = {};
    if (bytes.size() >= 2 && bytes.read_at(0, head, 2) && head[0] == 'M' && head[1] == 'Z') return true;
    return bytes.size() >= 4 && bytes.read_at(0, head, 4) && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
}

}  // namespace formats
