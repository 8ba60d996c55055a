// The entry points every format's folder gives, the same for all: whether
// bytes are an archive of the format, and its description member. The
// archive layer holds one table of them (archive_formats.cpp) and asks them
// in its order.
#pragma once

#include "byte_source.h"
#include "description_lookup.h"

namespace formats {

// Where an archive is looked for: at offset 0 (as the format's own header
// there shows), or anywhere the format's readers find one: there, or for a
// format whose self-extractors are read, past a program's stub as far in as
// its makers put it.
enum class archive_search { at_start, anywhere };

struct format_reader {
    const char* name;  // in messages: "ARJ", "LHA", ...
    bool (*is_archive)(const byte_source& bytes, archive_search search);
    description_lookup (*read_description)(const byte_source& bytes);
};

}  // namespace formats
