// A tiny ZIP writer for the tests of the ZIP reader and rewriter: members with
// their data as given (the method is only recorded), data descriptors, ZIP64
// extra fields and end records, data before the archive and after it. It
// writes each record's fields in the order zip_format.h gives them, and
// tells where it put each part, so that a test can change a field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ascii_case.h"
#include "crc32_reference.h"
#include "legacy/legacy_methods.h"
#include "zip_format.h"
#include "zip_reader.h"


// The rule by which the archive layer takes a member for the description
// (its name, FILE_ID.DIZ in any case), for the ZIP layer's tests: the
// writer's filter and what the reader gives it.
inline bool named_as_description(const zip::zip_member& member) {
    return equal_ignoring_ascii_case(member.name, "FILE_ID.DIZ");
}

struct fixture_member {
    std::string name;
    std::string data;
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    bool descriptor = false;   // flag bit 3 and a signed data descriptor after the data
    bool zip64_extra = false;  // sizes and offset in a ZIP64 extra field of the central record
    std::string local_extra = {};  // an extra field in the local header only
};

struct fixture_archive {
    std::string prefix;           // data before the archive, a stub
    bool adjusted = true;         // whether the offsets count the prefix
    std::vector<fixture_member> members;
    bool zip64_end = false;       // a ZIP64 end record and locator, the end record's fields at their maximum
    std::string comment;
    std::string trailing;         // bytes after the end record and its comment
};

struct fixture_bytes {
    std::string bytes;
    std::vector<std::size_t> locals;    // where each local header starts
    std::vector<std::size_t> records;   // where each central record starts
    std::size_t directory = 0;
    std::size_t end = 0;                // of the end record
};

class fixture_writer {
public:
    static fixture_bytes build(const fixture_archive& archive) {
        fixture_bytes out;
        std::string& b = out.bytes;
        b = archive.prefix;
        const std::size_t counted = archive.adjusted ? 0 : archive.prefix.size();
        for (const fixture_member& m : archive.members) {
            out.locals.push_back(b.size());
            const std::uint32_t crc = crc32_reference(reinterpret_cast<const std::uint8_t*>(m.data.data()), m.data.size());
            const std::uint16_t flags = static_cast<std::uint16_t>(m.flags | (m.descriptor ? 0x08 : 0));
            put32(b, zip::format::local_signature);
            put16(b, 20);
            put16(b, flags);
            put16(b, m.method);
            put16(b, 0x6000);  // 12:00
            put16(b, 0x1CA6);  // 1994-05-06
            put32(b, m.descriptor ? 0 : crc);
            put32(b, m.descriptor ? 0 : static_cast<std::uint32_t>(m.data.size()));
            put32(b, m.descriptor ? 0 : static_cast<std::uint32_t>(m.data.size()));
            put16(b, static_cast<std::uint16_t>(m.name.size()));
            put16(b, static_cast<std::uint16_t>(m.local_extra.size()));
            b += m.name + m.local_extra + m.data;
            if (m.descriptor) {
                put32(b, zip::format::descriptor_signature);
                put32(b, crc);
                put32(b, static_cast<std::uint32_t>(m.data.size()));
                put32(b, static_cast<std::uint32_t>(m.data.size()));
            }
        }
        out.directory = b.size();
        for (std::size_t i = 0; i < archive.members.size(); ++i) {
            const fixture_member& m = archive.members[i];
            out.records.push_back(b.size());
            const std::uint32_t crc = crc32_reference(reinterpret_cast<const std::uint8_t*>(m.data.data()), m.data.size());
            const std::uint64_t offset = out.locals[i] - counted;
            std::string extra;
            if (m.zip64_extra) {
                put16(extra, zip::format::zip64_extra_id);
                put16(extra, 3 * zip::format::extra::zip64_value_size);
                put64(extra, m.data.size());
                put64(extra, m.data.size());
                put64(extra, offset);
            }
            put32(b, zip::format::central_signature);
            put16(b, 0x031E);
            put16(b, m.zip64_extra ? 45 : 20);
            put16(b, static_cast<std::uint16_t>(m.flags | (m.descriptor ? 0x08 : 0)));
            put16(b, m.method);
            put16(b, 0x6000);
            put16(b, 0x1CA6);
            put32(b, crc);
            put32(b, m.zip64_extra ? 0xFFFFFFFFu : static_cast<std::uint32_t>(m.data.size()));
            put32(b, m.zip64_extra ? 0xFFFFFFFFu : static_cast<std::uint32_t>(m.data.size()));
            put16(b, static_cast<std::uint16_t>(m.name.size()));
            put16(b, static_cast<std::uint16_t>(extra.size()));
            put16(b, 0);
            put16(b, 0);
            put16(b, 0);
            put32(b, 0x81A40000u);
            put32(b, m.zip64_extra ? 0xFFFFFFFFu : static_cast<std::uint32_t>(offset));
            b += m.name + extra;
        }
        const std::size_t directory_size = b.size() - out.directory;
        const std::uint64_t entries = archive.members.size();
        if (archive.zip64_end) {
            const std::size_t record = b.size();
            put32(b, zip::format::zip64_end_signature);
            put64(b, zip::format::zip64_end::size - zip::format::zip64_end::counted_from);
            put16(b, 45);
            put16(b, 45);
            put32(b, 0);
            put32(b, 0);
            put64(b, entries);
            put64(b, entries);
            put64(b, directory_size);
            put64(b, out.directory - counted);
            put32(b, zip::format::zip64_locator_signature);
            put32(b, 0);
            put64(b, record - counted);
            put32(b, 1);
        }
        out.end = b.size();
        put32(b, zip::format::end_signature);
        put16(b, 0);
        put16(b, 0);
        put16(b, archive.zip64_end ? 0xFFFF : static_cast<std::uint16_t>(entries));
        put16(b, archive.zip64_end ? 0xFFFF : static_cast<std::uint16_t>(entries));
        put32(b, archive.zip64_end ? 0xFFFFFFFFu : static_cast<std::uint32_t>(directory_size));
        put32(b, archive.zip64_end ? 0xFFFFFFFFu : static_cast<std::uint32_t>(out.directory - counted));
        put16(b, static_cast<std::uint16_t>(archive.comment.size()));
        b += archive.comment + archive.trailing;
        return out;
    }

    static void put16(std::string& b, std::uint64_t v) {
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>((v >> 8) & 0xFF);
    }
    static void put32(std::string& b, std::uint64_t v) {
        put16(b, v & 0xFFFF);
        put16(b, (v >> 16) & 0xFFFF);
    }
    static void put64(std::string& b, std::uint64_t v) {
        put32(b, v & 0xFFFFFFFFu);
        put32(b, v >> 32);
    }
    // Sets the little-endian field of `size` bytes at `at`.
    static void patch(std::string& b, std::size_t at, std::uint64_t v, int size) {
        for (int i = 0; i < size; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
};
