// Where an LHA (LZH, LZS) archive's first header is, from the bytes alone:
// at offset 0, or past the stub of a self-extractor (LHA's own .EXE and
// LHarc's or LArc's .COM ones, and any other program in front), searched as
// LHA's extractors search it: the first header within the first 64 KiB.
// A header is "-l??-" at its offset 2 with, for levels 0 and 1, its checksum
// right, and for levels 2 and 3 its chain of extended headers inside it.
// Uses byte_source only.
#pragma once

#include <cstdint>
#include <optional>

#include "byte_source.h"

// How far into the file the first header may start.
constexpr std::uint64_t lha_stub_search_size = 64 * 1024;

std::optional<std::uint64_t> find_lha_start(const byte_source& bytes);

// The MS-DOS date and time kept in a level 0 or 1 header (`raw` its first
// bytes); levels 2 and 3 keep a Unix time instead.
struct lha_dos_stamp {
    std::uint16_t date = 0;
    std::uint16_t time = 0;
};
std::optional<lha_dos_stamp> lha_header_dos_stamp(const std::uint8_t* raw, std::size_t length);
