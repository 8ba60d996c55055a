// The run expansion of ARC (method 3, and the last stage of methods 4, 6,
// 7 and 8): fixed streams and what they expand to, streams no writer makes,
// the output limit, and members packed by Debian's arc.
#include "packed.h"

#include <gtest/gtest.h>

#include "arc_test_support.h"
#include "arc_test_writers.h"

namespace {

using namespace arc;
using namespace arc_test;

// Checks the expansion of 0x90 runs: a marker and a count repeat the byte before them, and a count
// of 0 stands for the byte 0x90 itself. The table of packed_case rows fixes the meaning of short
// streams and which ones are damaged. The tests after it press on the output limit, send the test
// writer's packing back through the decoder, and decode members that arc packed.
struct packed_case {
    const char* what;
    byte_vector stream;
    codec::decode_status status;
    byte_vector expected;  // for ok
};

class packed_cases : public ::testing::TestWithParam<packed_case> {};

TEST_P(packed_cases, expand) {
    const packed_case& c = GetParam();
    // The limit of 1000 is above the longest expected output, 255 bytes, so no row can end as
    // too_large.
    codec::decode_result result = decode_packed(c.stream.data(), c.stream.size(), 1000);
    EXPECT_EQ(result.status, c.status) << c.what;
    if (c.status == codec::decode_status::ok) {
        EXPECT_TRUE(same_bytes(result.bytes, c.expected)) << c.what;
    }
}

// Counts include the byte already written: 'z', 0x90, 3 gives three letters, and the 0x90, 2 after
// it adds one more, four in all. An escaped 0x90 does not become the byte to repeat, so in the
// fifth row the run brings back 'a'; for the same reason a run after nothing but an escape has no
// byte to repeat and is damaged.
INSTANTIATE_TEST_SUITE_P(
    streams, packed_cases,
    ::testing::Values(
        packed_case{"plain bytes", {'a', 'b', 'c'}, codec::decode_status::ok, {'a', 'b', 'c'}},
        packed_case{"empty", {}, codec::decode_status::ok, {}},
        packed_case{"a run counts the byte before it", {'x', 0x90, 5}, codec::decode_status::ok, byte_vector(5, 'x')},
        packed_case{"0x90 0 is 0x90", {'a', 0x90, 0, 'b'}, codec::decode_status::ok, {'a', 0x90, 'b'}},
        packed_case{"a run after 0x90 0 repeats the byte before the marker",
                    {'a', 0x90, 0, 0x90, 3}, codec::decode_status::ok, {'a', 0x90, 'a', 'a'}},
        packed_case{"runs one after another", {'z', 0x90, 3, 0x90, 2}, codec::decode_status::ok, byte_vector(4, 'z')},
        packed_case{"a run of 1 adds nothing", {'q', 0x90, 1, 'r'}, codec::decode_status::ok, {'q', 'r'}},
        packed_case{"a run of 255", {0, 0x90, 255}, codec::decode_status::ok, byte_vector(255, 0)},
        packed_case{"a marker at the end", {'a', 0x90}, codec::decode_status::damaged, {}},
        packed_case{"a run before any byte", {0x90, 4, 'a'}, codec::decode_status::damaged, {}},
        packed_case{"a run after only 0x90 0", {0x90, 0, 0x90, 4}, codec::decode_status::damaged, {}}),
    [](const auto& info) { return test_name(info.param.what); });

// The run makes 200 letters and 'b' is the 201st byte. A limit of 201 must therefore pass, since
// output that just fills the limit is not too large, and 200 must fail.
TEST(packed_limit, stops_at_the_limit) {
    const byte_vector stream{'a', 0x90, 200, 'b'};
    codec::decode_result exact = decode_packed(stream.data(), stream.size(), 201);
    EXPECT_EQ(exact.status, codec::decode_status::ok);
    EXPECT_EQ(exact.bytes.size(), 201u);
    codec::decode_result over = decode_packed(stream.data(), stream.size(), 200);
    EXPECT_EQ(over.status, codec::decode_status::too_large);
    EXPECT_LE(over.bytes.size(), 200u);
}

// 15 KB of "0x90 255 0" runs expand to 1.3 MB: the limit stops the expansion.
TEST(packed_limit, a_bomb_stops_at_the_limit) {
    // The leading 0 gives the first run a byte to repeat. Each group of three then adds 254 zeros
    // for the count of 255 and one plain zero, so the whole would be 1 + 5000 * 255 = 1275001
    // bytes.
    byte_vector bomb{0};
    for (int i = 0; i < 5000; ++i) bomb.insert(bomb.end(), {0x90, 255, 0});
    codec::decode_result result = decode_packed(bomb.data(), bomb.size(), max_description_size);
    EXPECT_EQ(result.status, codec::decode_status::too_large);
    EXPECT_EQ(result.bytes.size(), max_description_size);
}

TEST(packed_writer, round_trip_of_the_test_writer) {
    // The input made of 0x90 alone is the hard one: each of its bytes has to be escaped, and a run
    // cannot shorten them, since a run after an escape repeats the byte before the marker.
    for (const byte_vector& input : {runs_of_random_bytes(5000, 3), text_like(5000, 4), byte_vector(1000, 0x90)}) {
        const byte_vector packed = rle90_pack(input);
        codec::decode_result result = decode_packed(packed.data(), packed.size(), 1u << 20);
        EXPECT_EQ(result.status, codec::decode_status::ok);
        EXPECT_TRUE(same_bytes(result.bytes, input));
    }
}

// Members that arc chose to pack: they expand to what was put in.
TEST(packed_by_arc, decode_to_the_input) {
    if (!tool_installed("arc")) GTEST_SKIP() << "arc is not installed";
    scratch_dir dir;
    byte_vector marked = runs_of_random_bytes(3000, 5);
    // Puts one marker byte at the very start, where no byte comes before it, and one in the middle
    // of the data.
    marked[0] = 0x90;
    marked[1500] = 0x90;
    const std::vector<member_file> files{
        {"RUNS1", runs_of_random_bytes(3000, 1)}, {"RUNS2", runs_of_random_bytes(8000, 2)}, {"RUNS90", marked}};
    std::optional<byte_vector> archive = make_with_arc(dir, "", files);
    ASSERT_TRUE(archive);
    // Method 3 is expected of each member, so the inputs must stay rich in runs; otherwise arc
    // could pick another method and the check would fail.
    expect_each_decodes(*archive, files, 3, [](const byte_vector& data, const member_file&) {
        return decode_packed(data.data(), data.size(), 1u << 20);
    });
}

}  // namespace
