// Telling ARC archives from their bytes: a first header as ARC writes it.
// Archives made by arc and the real CP/M archives are ARC; the two C64
// "ARC" files of the real data, text files opening with 0x1A, and headers
// with a bad name or method are not; a cut archive still is.
#include "arc_reader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "arc_test_support.h"
#include "arc_test_writers.h"

namespace {

using namespace arc;
using namespace arc_test;

// Checks ARC detection on bytes built in memory, on files from disk and on archives made by the
// arc program. Small helpers start from one valid header and change a single thing, so that many
// refused cases differ from an accepted one in one respect. Refused bytes must also give an absent
// description, which keeps detection and lookup in agreement. The tests that need outside files or
// the arc program skip themselves when these are missing.
const std::filesystem::path real_archives = "/work/shared/realdata/formats/bbs-cd";

bool is_arc(const byte_vector& bytes) { return arc::is_arc_archive(memory_source(bytes), formats::archive_search::anywhere); }

// A one-member archive after `fields`, its data as long as the header says.
byte_vector archive_of(header_fields fields) {
    // The data is filler and no CRC is computed for it, so these cases turn on the header and the
    // lengths.
    return joined({header_bytes(fields), byte_vector(fields.stored_size, 'x'), end_marker});
}

header_fields plain(std::uint32_t size = 10) {
    header_fields fields;
    fields.name = "README.TXT";
    // Both sizes agree, as they must for a member stored unpacked; the method stays at the default
    // of header_fields.
    fields.stored_size = fields.original_size = size;
    return fields;
}

struct detection_case {
    const char* what;
    byte_vector bytes;
    bool is_arc;
};

class detection : public ::testing::TestWithParam<detection_case> {};

TEST_P(detection, tells_arc_archives) {
    const detection_case& c = GetParam();
    EXPECT_EQ(is_arc(c.bytes), c.is_arc) << c.what;
    // Whatever is not ARC has no ARC description.
    if (!c.is_arc) {
        EXPECT_EQ(arc::read_arc_description(memory_source(c.bytes)).status, lookup_status::absent) << c.what;
    }
}

header_fields with(header_fields fields, int method) {
    fields.method = method;
    return fields;
}

header_fields named(std::string name) {
    header_fields fields = plain();
    fields.name = std::move(name);
    return fields;
}

byte_vector unterminated_name() {
    byte_vector archive = archive_of(plain());
    // Bytes 2 to 14 are the 13-byte name field; filling all of it leaves no NUL to end the name.
    for (std::size_t i = 2; i < 15; ++i) archive[i] = 'N';
    return archive;
}

byte_vector header_cut_short() {
    byte_vector header = header_bytes(plain());
    // Twenty bytes take in the name field and the stored size at byte 15, but end before the
    // original size at byte 25.
    header.resize(20);
    return header;
}

byte_vector data_past_the_end() {
    byte_vector archive = archive_of(plain(100));
    // Five bytes are the two of the end marker and the last three of the data, so 97 of the 100
    // promised bytes remain.
    archive.resize(archive.size() - 5);
    return archive;
}

// The second byte of a header is the method, and a tab is 9, a real method number, so that byte
// alone cannot tell text from ARC. The name field does: in the tab case it holds "A text that o",
// 13 characters with no NUL. The descriptions also become the test names, which googletest needs
// to be unique, so no two cases may share one.
INSTANTIATE_TEST_SUITE_P(
    headers, detection,
    ::testing::Values(
        detection_case{"a stored member", archive_of(plain()), true},
        detection_case{"method 1, the old header", archive_of(with(plain(), 1)), true},
        detection_case{"method 11, PAK's distilled", archive_of(with(plain(), 11)), true},
        detection_case{"an ARC 6 information entry first", archive_of(with(plain(), 20)), true},
        detection_case{"an ARC 6 subdirectory first", archive_of(with(plain(), 30)), true},
        detection_case{"a name of code page 437 letters", archive_of(named("\x82T\x82.TXT")), true},
        detection_case{"a name of 12 characters", archive_of(named("ABCDEFGH.TXT")), true},
        detection_case{"the data ending the file, no end marker", header_bytes(plain(0)), true},
        detection_case{"nothing", {}, false},
        detection_case{"0x1A alone", {0x1A}, false},
        detection_case{"an empty archive: the end marker alone", end_marker, false},
        detection_case{"text opening with 0x1A and a tab", bytes_of("\x1a\tA text that opens with Ctrl-Z\r\n"), false},
        detection_case{"text opening with 0x1A and a line feed", bytes_of("\x1a\nREADME for the BBS files area\r\n"), false},
        detection_case{"CP/M padding", byte_vector(128, 0x1A), false},
        detection_case{"a header cut short", header_cut_short(), false},
        detection_case{"a name that does not end in its field", unterminated_name(), false},
        detection_case{"an empty name", archive_of(named("")), false},
        detection_case{"a name opening with a space", archive_of(named(" A.TXT")), false},
        detection_case{"a name with a control character", archive_of(named("A\tB.TXT")), false},
        detection_case{"a name with DEL", archive_of(named("A\x7f.TXT")), false},
        detection_case{"method 12", archive_of(with(plain(), 12)), false},
        detection_case{"method 31, the end of a subdirectory", archive_of(with(plain(), 31)), false},
        detection_case{"a Spark header", archive_of(with(plain(), 0x82)), false},
        detection_case{"a cut archive: data past the end of the file", data_past_the_end(), true},
        detection_case{"a ZIP archive", bytes_of("PK\x03\x04\x14\x00\x00\x00\x08\x00"), false},
        detection_case{"a marker after a self-extractor's jump", joined({{0xE9, 0x10, 0x00}, archive_of(plain())}), false}),
    [](const auto& info) { return test_name(info.param.what); });

TEST(detection_of_real_files, cpm_archives_are_arc_and_c64_files_are_not) {
    if (!std::filesystem::is_directory(real_archives)) GTEST_SKIP() << "no real data";
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(real_archives)) {
        const std::string name = entry.path().filename().string();
        const std::string extension = entry.path().extension().string();
        // The comparison is case-sensitive: a file ending in ".arc" is passed over and not
        // counted.
        if (extension != ".ARC" && extension != ".ARK") continue;
        ++seen;
        const byte_vector bytes = read_bytes(entry.path());
        // rfind with position 0 can match at the start alone, so this asks whether the name begins
        // with the prefix.
        const bool c64 = name.rfind("ENTERPRS_C64_", 0) == 0;
        EXPECT_EQ(is_arc(bytes), !c64) << name;
        // None of them holds a description.
        EXPECT_EQ(arc::read_arc_description(memory_source(bytes)).status, lookup_status::absent) << name;
    }
    // A folder that is there but nearly empty must not pass unnoticed, as the loop would then
    // check little or nothing.
    EXPECT_GE(seen, 12);
}

TEST(detection_of_made_archives, archives_arc_made_are_arc) {
    if (!tool_installed("arc")) GTEST_SKIP() << "arc is not installed";
    scratch_dir dir;
    for (const char* options : {"", "s", "q"}) {
        // The option goes into the archive's name (M.ARC, Ms.ARC, Mq.ARC), so that the three runs
        // do not share one archive in the common directory.
        std::optional<byte_vector> archive = make_with_arc(dir, options, {{"ONE.TXT", text_like(3000, 1)}},
                                                           std::string("M") + options + ".ARC");
        ASSERT_TRUE(archive);
        EXPECT_TRUE(is_arc(*archive)) << options;
    }
}

}  // namespace
