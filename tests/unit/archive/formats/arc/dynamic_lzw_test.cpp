// Methods 8 (crunched) and 9 (squashed): members Debian's arc wrote, large
// enough for every code width and for table clears; code streams set down
// by hand for the KwKwK case, clears and codes out of range; and bombs.
#include <gtest/gtest.h>

#include "arc_test_support.h"
#include "arc_test_writers.h"
#include "crunched.h"
#include "dynamic_lzw.h"
#include "squashed.h"

namespace {

using namespace arc;
using namespace arc_test;

// Checks the decoders of methods 8 and 9 against members arc makes during the run, against code
// streams packed by hand, and against input that expands far past the output limit. Each
// lzw_method row ties a method number to the arc options that ask for it, its widest code and its
// decoder, and the dynamic_lzw tests run once for each row. The lzw_code_cases go through method
// 9, so that what they see comes from the codes alone. The crunched_8 tests then cover what method
// 8 adds around the codes: a width byte in front and a run expansion behind. Tests that need arc
// skip themselves where it is not installed.
struct lzw_method {
    int number;
    const char* arc_options;
    int max_bits;
    codec::decode_result (*decode)(const std::uint8_t*, std::size_t, std::size_t);
};

const lzw_method lzw_methods[] = {
    {8, "", 12, decode_crunched_8},
    {9, "q", 13, decode_squashed},
};

class dynamic_lzw : public ::testing::TestWithParam<lzw_method> {};

// The LZW stage's trace over a member's data (past method 8's width byte).
dynamic_lzw_trace trace_of(const lzw_method& method, const byte_vector& data) {
    // Runs the LZW stage by itself and drops the bytes it makes; the caller wants the widths and
    // clears only. The sink's 8 MiB bound lies well above the 900000-byte member, so the limit
    // does not cut the trace short. With method 8 the data must hold at least its width byte, as
    // the size is unsigned and one is taken from it.
    dynamic_lzw_trace trace;
    bounded_output sink(8u << 20);
    const std::size_t skip = method.number == 8 ? 1 : 0;
    decode_dynamic_lzw(data.data() + skip, data.size() - skip, method.max_bits, sink, &trace);
    return trace;
}

TEST_P(dynamic_lzw, decodes_what_arc_wrote) {
    if (!tool_installed("arc")) GTEST_SKIP() << "arc is not installed";
    const lzw_method& method = GetParam();
    scratch_dir dir;
    byte_vector marks = text_like(5000, 22);
    // 0x90 is the run marker of method 8, so a file with one at every third byte, the first
    // included, makes arc escape them and the decoder undo it.
    for (std::size_t i = 0; i < marks.size(); i += 3) marks[i] = 0x90;
    // The line added below is 45 bytes long, so the loop stops after 20 of them, at 900 bytes
    // exactly.
    std::string verse;
    while (verse.size() < 900) verse += "the quick brown fox jumps over the lazy dog\r\n";
    const std::vector<member_file> files{{"SMALL", bytes_of(verse)},
                                         {"MEDIUM", text_like(50000, 21)},
                                         {"MARKS", marks},
                                         {"CHANGING", changing_text(900000)}};
    std::optional<byte_vector> archive = make_with_arc(dir, method.arc_options, files);
    ASSERT_TRUE(archive);
    // The 1 MiB limit is above the largest file, 900000 bytes, so a too_large result here would be
    // a decoder error and not the test's own bound.
    expect_each_decodes(*archive, files, method.number, [&method](const byte_vector& data, const member_file&) {
        return method.decode(data.data(), data.size(), 1u << 20);
    });
    // A fatal failure inside a helper returns from that helper only; without this check the test
    // would go on to look up members that may not be there.
    if (HasFatalFailure()) return;
    const std::vector<walked_member> members = walk_members(*archive);
    // The large members reach the widest codes, and the changing one clears the table.
    EXPECT_EQ(trace_of(method, data_of(*archive, *find_member(members, "MEDIUM"))).widest_code, method.max_bits);
    EXPECT_GE(trace_of(method, data_of(*archive, *find_member(members, "CHANGING"))).clears, 1u);
}

// 8 MiB of zeros: arc makes a member of a few kilobytes; the limit stops it.
TEST_P(dynamic_lzw, a_bomb_from_arc_stops_at_the_limit) {
    if (!tool_installed("arc")) GTEST_SKIP() << "arc is not installed";
    const lzw_method& method = GetParam();
    scratch_dir dir;
    std::optional<byte_vector> archive = make_with_arc(dir, method.arc_options, {{"ZEROS", byte_vector(8u << 20, 0)}});
    ASSERT_TRUE(archive);
    const std::vector<walked_member> members = walk_members(*archive);
    ASSERT_EQ(members.size(), 1u);
    ASSERT_EQ(members[0].method, method.number);
    const byte_vector data = data_of(*archive, members[0]);
    // Shows that arc really shrank the 8 MiB, so the output limit is reached by expansion and not
    // by a large input.
    ASSERT_LT(data.size(), 100000u);
    codec::decode_result result = method.decode(data.data(), data.size(), max_description_size);
    EXPECT_EQ(result.status, codec::decode_status::too_large);
    // The bytes made before the stop are kept, filled up to the limit exactly.
    EXPECT_EQ(result.bytes.size(), max_description_size);
}

// Each code the one being defined: "A", "AA", "AAA"... 7 MB from 6 KB.
TEST_P(dynamic_lzw, a_bomb_of_codes_stops_at_the_limit) {
    const lzw_method& method = GetParam();
    // Code n is n - 255 bytes long here: 257 gives 2 and 4095 gives 3840. Together with the first
    // 'A' that is 1 + 2 + ... + 3840 = 7374720 bytes from 3840 codes. Stopping at 4095 keeps each
    // code within the 12 bits of method 8, so the same list serves both methods.
    std::vector<unsigned> codes{'A'};
    for (unsigned code = 257; code < 4096; ++code) codes.push_back(code);
    byte_vector data = pack_lzw_codes(codes, method.max_bits);
    // Method 8 refuses data that does not open with the width, so the byte goes in front of the
    // packed codes; method 9 has no such byte.
    if (method.number == 8) data.insert(data.begin(), 12);
    ASSERT_LT(data.size(), 7000u);
    codec::decode_result result = method.decode(data.data(), data.size(), max_description_size);
    EXPECT_EQ(result.status, codec::decode_status::too_large);
    EXPECT_EQ(result.bytes.size(), max_description_size);
}

INSTANTIATE_TEST_SUITE_P(methods, dynamic_lzw, ::testing::ValuesIn(lzw_methods),
                         [](const auto& info) { return "method_" + std::to_string(info.param.number); });

struct code_case {
    // Labels failures and, through test_name, names the test; GoogleTest wants those names unique
    // within a suite, so two cases must not share a text.
    const char* what;
    std::vector<unsigned> codes;
    codec::decode_status status;
    // Left empty for damaged streams: the test does not compare the bytes a decoder made before it
    // met the damage.
    std::string expected;  // for ok
};

class lzw_code_cases : public ::testing::TestWithParam<code_case> {};

// Through method 9, which is the LZW stage alone.
TEST_P(lzw_code_cases, decode) {
    const code_case& c = GetParam();
    const byte_vector data = pack_lzw_codes(c.codes, 13);
    codec::decode_result result = decode_squashed(data.data(), data.size(), 1u << 20);
    EXPECT_EQ(result.status, c.status) << c.what;
    if (c.status == codec::decode_status::ok) {
        EXPECT_EQ(text_of(result.bytes), c.expected) << c.what;
    }
}

// Each code after the first is used in the very step that defines it. growing_codes(258) is 65,
// 257, 258. A last code above 511 makes the stream pass from 9-bit to 10-bit codes.
std::vector<unsigned> growing_codes(unsigned last) {
    std::vector<unsigned> codes{'A'};
    for (unsigned code = 257; code <= last; ++code) codes.push_back(code);
    return codes;
}

// Must stay in step with growing_codes: growing_text(258) is 1 + 2 + 3 = 6 letters, and
// growing_text(600) is 345 * 346 / 2 = 59685, still under the test's 1 MiB limit.
std::string growing_text(unsigned last) {
    std::string out = "A";
    for (unsigned code = 257; code <= last; ++code) out += std::string(code - 255, 'A');
    return out;
}

// Uses single-byte codes only, while the decoder still defines strings behind them. Since 7 and
// 256 share no factor, 256 codes in a row go through each byte value once. The 9000 codes of the
// case below outnumber the 7935 places from 257 to 8191, so the table fills and decoding must go
// on without new entries.
std::vector<unsigned> bytes_as_codes(unsigned count) {
    std::vector<unsigned> codes;
    for (unsigned i = 0; i < count; ++i) codes.push_back((i * 7) % 256);
    return codes;
}

std::string bytes_as_text(unsigned count) {
    std::string out;
    for (unsigned code : bytes_as_codes(count)) out += static_cast<char>(code);
    return out;
}

// In {'a', 'b', 257} the string 257 is "ab", entered when 'b' was read. In {'a', 257} it is not
// entered yet, so it must be the previous string plus that string's first byte, "aa", which gives
// "aaa"; 258 at the same place has nothing to stand for. After a clear the numbering restarts:
// 'C', 257 gives "C" and "CC", and a 257 straight after the clear is refused as a first code would
// be.
INSTANTIATE_TEST_SUITE_P(
    streams, lzw_code_cases,
    ::testing::Values(
        code_case{"single bytes", {'a', 'b', 'c'}, codec::decode_status::ok, "abc"},
        code_case{"a defined string", {'a', 'b', 257}, codec::decode_status::ok, "abab"},
        code_case{"the code being defined", {'a', 257}, codec::decode_status::ok, "aaa"},
        code_case{"a code past the one being defined", {'a', 258}, codec::decode_status::damaged, ""},
        code_case{"a first code not a byte", {300}, codec::decode_status::damaged, ""},
        code_case{"a first code that clears", {256}, codec::decode_status::damaged, ""},
        code_case{"a clear, then bytes", {'A', 'B', 256, 'C', 257}, codec::decode_status::ok, "ABCCC"},
        code_case{"a clear, then a string code", {'A', 'B', 256, 257}, codec::decode_status::damaged, ""},
        code_case{"a clear at the end", {'A', 256}, codec::decode_status::ok, "A"},
        code_case{"codes past 9 bits", growing_codes(600), codec::decode_status::ok, growing_text(600)},
        code_case{"single bytes through every width and a full table", bytes_as_codes(9000), codec::decode_status::ok,
                  bytes_as_text(9000)},
        code_case{"nothing", {}, codec::decode_status::ok, ""}),
    [](const auto& info) { return test_name(info.param.what); });

TEST(crunched_8, opens_with_the_width_12) {
    const byte_vector codes = pack_lzw_codes({'h', 'i'}, 12);
    byte_vector data{12};
    data.insert(data.end(), codes.begin(), codes.end());
    EXPECT_EQ(text_of(decode_crunched_8(data.data(), data.size(), 100).bytes), "hi");
    // The codes stay the same and only the width byte changes, so the refusal can come from
    // nothing else.
    data[0] = 13;
    EXPECT_EQ(decode_crunched_8(data.data(), data.size(), 100).status, codec::decode_status::damaged);
    // With a size of 0 there is not even a width byte, and that counts as an empty member, not as
    // damage.
    EXPECT_EQ(decode_crunched_8(data.data(), 0, 100).status, codec::decode_status::ok);
}

TEST(crunched_8, expands_runs_after_the_codes) {
    // The codes decode to 'x', 0x90, 6, and the run stage makes that six letters, because the
    // count includes the 'x' already written.
    const byte_vector codes = pack_lzw_codes({'x', 0x90, 6}, 12);
    byte_vector data{12};
    data.insert(data.end(), codes.begin(), codes.end());
    EXPECT_EQ(text_of(decode_crunched_8(data.data(), data.size(), 100).bytes), "xxxxxx");
    const byte_vector open = pack_lzw_codes({'x', 0x90}, 12);
    // Drops the earlier stream and leaves the width byte alone, ready for codes that end on a
    // marker with no count after it.
    data.assign(1, 12);
    data.insert(data.end(), open.begin(), open.end());
    EXPECT_EQ(decode_crunched_8(data.data(), data.size(), 100).status, codec::decode_status::damaged);
}

}  // namespace
