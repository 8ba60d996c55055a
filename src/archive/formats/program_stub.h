// Whether a file opens as a program, the stub of a self-extractor: an
// MS-DOS or Windows one ("MZ") or an ELF one. Uses byte_source only.
#pragma once

#include "byte_source.h"

namespace formats {

bool opens_as_program(const byte_source& bytes);

}  // namespace formats
