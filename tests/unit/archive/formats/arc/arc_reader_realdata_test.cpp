// Every member of the real CP/M archives in the shared real data (ARC and
// ARK files of BBS areas), walked by our header reader and decoded by our
// decoders, against nomarch's output byte for byte (and arc's, but for
// squeezed members, which arc 5.21 misreads). Skipped without the data.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "arc_header.h"
#include "arc_methods.h"
#include "arc_reader.h"
#include "arc_test_support.h"
#include "crc.h"

namespace {

using namespace arc;
using namespace arc_test;

// Walks each real archive header by header, decodes the members in memory and compares the result
// with what outside programs print for the same member. The walk stops without saying why, so the
// test first confirms that it ended on the end marker before trusting the list. Each decoded
// member is then checked against its own header, for size and CRC, and after that against the
// other programs. A tally by method is printed at the end to show what the data covered.
const std::filesystem::path real_archives = "/work/shared/realdata/formats/bbs-cd";

struct real_member {
    arc::header header;
    std::uint64_t data_offset;
};

// The members up to the end marker, by our own header reader.
std::vector<real_member> members_of(const byte_source& archive) {
    std::vector<real_member> members;
    std::uint64_t offset = 0;
    for (;;) {
        const header_read read = arc::read_header(archive, offset);
        // An end marker and a broken header both stop the walk here, and the members found so far
        // are returned; the caller has to tell the two apart.
        if (read.outcome != header_outcome::member) break;
        // For a 29-byte header at 0 with 1000 stored bytes, the data is at 29 and the next header
        // at 1029. The header's own size is used because it varies with the method.
        members.push_back({read.fields, offset + read.fields.size});
        offset += read.fields.size + read.fields.stored_size;
    }
    return members;
}

TEST(real_archives, every_member_decodes_as_nomarch_reads_it) {
    if (!std::filesystem::is_directory(real_archives)) GTEST_SKIP() << "no real data";
    if (!tool_installed("nomarch")) GTEST_SKIP() << "nomarch is not installed";
    std::map<int, int> members_by_method;
    for (const auto& entry : std::filesystem::directory_iterator(real_archives)) {
        const std::string file = entry.path().filename().string();
        const std::string extension = entry.path().extension().string();
        if ((extension != ".ARC" && extension != ".ARK") || file.rfind("ENTERPRS_C64_", 0) == 0) continue;
        const byte_vector bytes = read_bytes(entry.path());
        const memory_source archive(bytes);
        ASSERT_TRUE(arc::is_arc_archive(archive, formats::archive_search::anywhere)) << file;
        const std::vector<real_member> members = members_of(archive);
        ASSERT_FALSE(members.empty()) << file;
        // The walk ends at the end marker, not at a break.
        const real_member& last = members.back();
        const std::uint64_t end = last.data_offset + last.header.stored_size;
        // Fatal on failure, because the next two lines index both marker bytes. It also keeps the
        // slices cut from `bytes` below in range, as no member ends after the last one.
        ASSERT_LE(end + 2, bytes.size()) << file;
        EXPECT_EQ(bytes[end], 0x1A) << file;
        EXPECT_EQ(bytes[end + 1], 0x00) << file;

        for (const real_member& member : members) {
            const std::string where = file + ": " + member.header.name;
            ++members_by_method[member.header.method];
            const byte_vector data(bytes.begin() + static_cast<long>(member.data_offset),
                                   bytes.begin() + static_cast<long>(member.data_offset + member.header.stored_size));
            // An empty result, unlike a failed status, means there was nothing to decode with, so
            // it ends the test with the method's number.
            std::optional<codec::decode_result> decoded = arc::decode_method(member.header.method, data.data(), data.size(),
                                                                     max_description_size, member.header.original_size);
            ASSERT_TRUE(decoded) << where << ": method " << member.header.method;
            EXPECT_EQ(decoded->status, codec::decode_status::ok) << where;
            EXPECT_EQ(decoded->bytes.size(), member.header.original_size) << where;
            // The CRC is stored in the archive, so this check does not depend on another program
            // being right.
            EXPECT_EQ(codec::crc16_of(decoded->bytes.data(), decoded->bytes.size()), member.header.crc) << where;

            std::optional<byte_vector> by_nomarch = printed_by_nomarch(entry.path().string(), member.header.name);
            ASSERT_TRUE(by_nomarch) << where;
            EXPECT_TRUE(same_bytes(decoded->bytes, *by_nomarch)) << where << " (nomarch)";
            // nomarch is required for the test, while arc is an extra witness: without it the loop
            // goes on with the comparisons already made.
            if (member.header.method == 4 || !tool_installed("arc")) continue;
            std::optional<byte_vector> by_arc = printed_by_arc(entry.path().string(), member.header.name);
            ASSERT_TRUE(by_arc) << where;
            EXPECT_TRUE(same_bytes(decoded->bytes, *by_arc)) << where << " (arc)";
        }
    }
    std::string methods;
    for (const auto& [method, count] : members_by_method) {
        methods += " method " + std::to_string(method) + ": " + std::to_string(count) + " members;";
    }
    std::cout << "[ real data ]" << methods << "\n";
    // Fails when the folder exists but held no matching archive, in which case the loop would have
    // checked nothing.
    EXPECT_FALSE(members_by_method.empty());
}

}  // namespace
