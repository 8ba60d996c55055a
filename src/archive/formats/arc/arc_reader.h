// The description member of ARC archives (MS-DOS ARC, CP/M ARK, PAK): the
// first member named FILE_ID.DIZ, decoded and its CRC-16 verified, never
// more than max_description_size bytes. Nothing is extracted to a file.
#pragma once

#include "byte_source.h"
#include "description_lookup.h"

// Whether the bytes are an ARC archive: a first header that reads as ARC writes it.
bool is_arc_archive(const byte_source& archive);

description_lookup read_arc_description(const byte_source& archive);
