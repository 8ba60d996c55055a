// Helpers for the ARC tests: running the reference tools (arc, nomarch) in
// a scratch directory, reading files, and a plain walk over an archive's
// headers to reach a member's raw data. POSIX only where the tools run.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "byte_source.h"
#include "decode_result.h"
#include "description_lookup.h"
#include "format_test_support.h"

namespace arc_test {

using namespace formats;

using format_test::bytes_of;
using format_test::quoted;
using format_test::random_bytes;
using format_test::read_bytes;
using format_test::scratch_dir;
using format_test::text_of;
using format_test::write_bytes;

// A shell command's standard output and exit status; nothing when it could not start.
using tool_run = format_test::command_output;
inline std::optional<tool_run> run(const std::string& command) {
    tool_run result = format_test::capture(command);
    if (result.status == -1) return std::nullopt;
    return result;
}

inline bool tool_installed(const std::string& name) { return format_test::tool_available(name); }

struct member_file {
    std::string name;
    byte_vector bytes;
};

// Writes the files and makes `archive` of them with Debian's arc, with its
// options after the command letter (as "s" to store, "q" to squash); the
// archive's bytes, or nothing when arc fails.
inline std::optional<byte_vector> make_with_arc(const scratch_dir& dir, const std::string& options,
                                                const std::vector<member_file>& files,
                                                const std::string& archive = "TEST.ARC") {
    std::string command = "arc a" + options + " " + quoted(archive);
    for (const member_file& file : files) {
        write_bytes(dir / file.name, file.bytes);
        command += " " + quoted(file.name);
    }
    std::optional<tool_run> made = run(dir.in_here(command) + " >/dev/null 2>/dev/null");
    if (!made || made->status != 0) return std::nullopt;
    return read_bytes(dir / archive);
}

// A member's bytes as the reference readers print them: nothing when they
// fail (nomarch and arc both fail on a bad CRC). arc puts a form feed after
// each file, taken off here.
inline std::optional<byte_vector> printed_by_nomarch(const std::string& archive, const std::string& name) {
    std::optional<tool_run> printed = run("nomarch -p -U -- " + quoted(archive) + " " + quoted(name) + " 2>/dev/null");
    if (!printed || printed->status != 0) return std::nullopt;
    return printed->out;
}

inline std::optional<byte_vector> printed_by_arc(const std::string& archive, const std::string& name) {
    std::optional<tool_run> printed = run("arc p " + quoted(archive) + " " + quoted(name) + " 2>/dev/null");
    if (!printed || printed->status != 0 || printed->out.empty() || printed->out.back() != 0x0C) return std::nullopt;
    printed->out.pop_back();
    return printed->out;
}

// A member as a plain walk over the headers sees it (layout: marker, method,
// 13-byte name, stored size, date, time, CRC, original size).
struct walked_member {
    int method = 0;
    std::string name;
    std::uint32_t stored_size = 0;
    std::uint32_t original_size = 0;
    std::uint16_t date = 0, time = 0, crc = 0;
    std::size_t header_offset = 0;
    std::size_t data_offset = 0;
};

inline std::uint32_t little_endian(const byte_vector& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

// The members up to the end marker (or where the walk cannot go on).
inline std::vector<walked_member> walk_members(const byte_vector& archive) {
    std::vector<walked_member> members;
    std::size_t at = 0;
    while (at + 2 <= archive.size() && archive[at] == 0x1A && archive[at + 1] != 0) {
        walked_member member;
        member.method = archive[at + 1];
        const std::size_t header = member.method == 1 ? 25 : 29;
        if (at + header > archive.size()) break;
        for (std::size_t i = 0; i < 13 && archive[at + 2 + i] != 0; ++i) member.name += static_cast<char>(archive[at + 2 + i]);
        member.stored_size = little_endian(archive, at + 15, 4);
        member.date = static_cast<std::uint16_t>(little_endian(archive, at + 19, 2));
        member.time = static_cast<std::uint16_t>(little_endian(archive, at + 21, 2));
        member.crc = static_cast<std::uint16_t>(little_endian(archive, at + 23, 2));
        member.original_size = member.method == 1 ? member.stored_size : little_endian(archive, at + 25, 4);
        member.header_offset = at;
        member.data_offset = at + header;
        if (member.data_offset + member.stored_size > archive.size()) break;
        members.push_back(member);
        at = member.data_offset + member.stored_size;
    }
    return members;
}

inline std::optional<walked_member> find_member(const std::vector<walked_member>& members, const std::string& name) {
    for (const walked_member& member : members) {
        if (member.name == name) return member;
    }
    return std::nullopt;
}

inline byte_vector data_of(const byte_vector& archive, const walked_member& member) {
    return byte_vector(archive.begin() + static_cast<long>(member.data_offset),
                       archive.begin() + static_cast<long>(member.data_offset + member.stored_size));
}

// Sets a header's 32-bit field (stored size at 15, original size at 25) to `value`.
inline void set_field(byte_vector& archive, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) archive[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// --- Inputs that make arc choose each of its methods.

// Runs of random bytes (not 0x90, which packing writes as two bytes), 3 to
// 199 long: packing wins (method 3).
inline byte_vector runs_of_random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    byte_vector out;
    while (out.size() < size) {
        const auto byte = static_cast<std::uint8_t>(random() % 255);
        out.insert(out.end(), 3 + random() % 197, byte == 0x90 ? 0xFF : byte);
    }
    out.resize(size);
    return out;
}

// Sixteen letters drawn evenly: Huffman codes of 4 bits win (method 4).
inline byte_vector sixteen_letters(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    byte_vector out(size);
    for (auto& byte : out) byte = static_cast<std::uint8_t>('A' + random() % 16);
    return out;
}

// Words of a vocabulary of `word_count`, with 0x90 and runs among them:
// LZW wins (methods 8 and 9).
inline byte_vector text_like(std::size_t size, unsigned seed, std::size_t word_count = 400) {
    std::mt19937 random(seed);
    std::vector<std::string> words(word_count);
    for (auto& word : words) {
        for (unsigned i = 0; i < 2 + random() % 7; ++i) word += static_cast<char>('a' + random() % 12);
    }
    words[7] = "\x90\x90";
    words[11] = std::string(40, '=');
    byte_vector out;
    while (out.size() < size) {
        const std::string& word = words[random() % words.size()];
        out.insert(out.end(), word.begin(), word.end());
        out.push_back(random() % 11 == 0 ? '\n' : ' ');
    }
    out.resize(size);
    return out;
}

// Text whose vocabulary changes every 50000 bytes, long after the LZW table
// is full, so that arc clears it.
inline byte_vector changing_text(std::size_t size) {
    byte_vector out;
    unsigned seed = 1;
    while (out.size() < size) {
        byte_vector part = text_like(50000, seed++, 60);
        out.insert(out.end(), part.begin(), part.end());
    }
    out.resize(size);
    return out;
}

// A case's description as a test name: letters and digits, the rest '_'.
inline std::string test_name(const std::string& what) {
    std::string name;
    for (char c : what) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// Compares bytes, naming the first difference rather than printing them all.
inline ::testing::AssertionResult same_bytes(const byte_vector& got, const byte_vector& expected) {
    if (got.size() != expected.size()) {
        return ::testing::AssertionFailure() << got.size() << " bytes instead of " << expected.size();
    }
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i] != expected[i]) return ::testing::AssertionFailure() << "differs from byte " << i;
    }
    return ::testing::AssertionSuccess();
}

// Each of `files`, stored in `archive` by arc with `method`, decodes through
// `decode` (given the stored data and the file) to the file's own bytes.
inline void expect_each_decodes(
    const byte_vector& archive, const std::vector<member_file>& files, int method,
    const std::function<codec::decode_result(const byte_vector& data, const member_file& file)>& decode) {
    const std::vector<walked_member> members = walk_members(archive);
    for (const member_file& file : files) {
        const std::optional<walked_member> member = find_member(members, file.name);
        ASSERT_TRUE(member) << file.name;
        ASSERT_EQ(member->method, method) << file.name << ": arc chose another method";
        const codec::decode_result result = decode(data_of(archive, *member), file);
        EXPECT_EQ(result.status, codec::decode_status::ok) << file.name;
        EXPECT_TRUE(same_bytes(result.bytes, file.bytes)) << file.name;
    }
}

}  // namespace arc_test
