// For the tests and the fuzz targets: the three readers of the formats read
// through libarchive (RAR, 7z, CAB) asked as one, as the archive layer's
// table asks them: the first that finds its archive anywhere reads it.
#pragma once

#include <cstddef>

#include "cab_reader.h"
#include "rar_reader.h"
#include "seven_zip_reader.h"

inline formats::description_lookup read_libarchive_description(const formats::byte_source& bytes) {
    constexpr formats::archive_search anywhere = formats::archive_search::anywhere;
    if (rar::is_rar_archive(bytes, anywhere)) return rar::read_rar_description(bytes);
    if (seven_zip::is_seven_zip_archive(bytes, anywhere)) return seven_zip::read_seven_zip_description(bytes);
    if (cab::is_cab_archive(bytes, anywhere)) return cab::read_cab_description(bytes);
    return {};
}

inline formats::member_decoding decode_every_libarchive_member(const formats::byte_source& bytes, std::size_t bound) {
    constexpr formats::archive_search anywhere = formats::archive_search::anywhere;
    if (rar::is_rar_archive(bytes, anywhere)) return rar::decode_every_member(bytes, bound);
    if (seven_zip::is_seven_zip_archive(bytes, anywhere)) return seven_zip::decode_every_member(bytes, bound);
    if (cab::is_cab_archive(bytes, anywhere)) return cab::decode_every_member(bytes, bound);
    formats::member_decoding none;
    none.reason = "not an archive of these formats";
    return none;
}
