// The squeezed method (4): small trees and their codes, trees that are not
// trees (loops, shared nodes, children out of range), the output limit
// against a bomb, and members that Debian's arc squeezed.
#include "squeezed.h"

#include <gtest/gtest.h>

#include "arc_test_support.h"
#include "arc_test_writers.h"

namespace {

using namespace arc;
using namespace arc_test;

// Checks the decoding of method 4, where a member holds a node count, the nodes of a binary tree,
// and then bits that walk the tree from node 0 to a leaf, lowest bit of each byte first. Leaves
// stand for the 256 byte values and for end_code, the value after them, which ends the stream. The
// decoded bytes still pass through the 0x90 run expansion. Small trees built by hand cover good
// and broken shapes, a bomb covers the output limit, and members from arc cover streams that lack
// the end code and need the member's size to stop.
constexpr int end_code = 256;

struct squeezed_case {
    const char* what;
    byte_vector stream;
    codec::decode_status status;
    std::string expected;  // for ok
};

class squeezed_cases : public ::testing::TestWithParam<squeezed_case> {};

TEST_P(squeezed_cases, decode) {
    const squeezed_case& c = GetParam();
    // No size is given, so these streams end by the end code or by running out of data. The limit
    // of 1000 is far above each expected text.
    codec::decode_result result = decode_squeezed(c.stream.data(), c.stream.size(), 1000);
    EXPECT_EQ(result.status, c.status) << c.what;
    if (c.status == codec::decode_status::ok) {
        EXPECT_EQ(text_of(result.bytes), c.expected) << c.what;
    }
}

// One node: 0 is 'A', 1 the end.
const std::vector<squeeze_node> one_node{{leaf('A'), leaf(end_code)}};
// Three nodes: 0 'a', 10 'b', 110 'c', 111 the end.
const std::vector<squeeze_node> three_nodes{{leaf('a'), 1}, {leaf('b'), 2}, {leaf('c'), leaf(end_code)}};
// 0 'x', 10 0x90, 110 the count 5, 111 the end.
const std::vector<squeeze_node> with_runs{{leaf('x'), 1}, {leaf(0x90), 2}, {leaf(5), leaf(end_code)}};

// A node count, then `rest` as the nodes.
byte_vector with_count(int count, const byte_vector& rest) {
    byte_vector out;
    // The mask keeps the low 16 bits, so a count of -1 is stored as FF FF, and 257 as 01 01.
    put_le(out, static_cast<std::uint32_t>(count) & 0xFFFF, 2);
    for (std::uint8_t byte : rest) out.push_back(byte);
    return out;
}

// Zero bits go one node deeper each: 1 'a', 01 'b' ... 00000001 'h', 000000001 'z', 000000000 the end.
std::vector<squeeze_node> deep_zeros() {
    std::vector<squeeze_node> nodes;
    // Node i leads to node i + 1 on a 0 and to a letter on a 1. The end code is nine zeros long,
    // more than the seven padding bits a last byte can have, so padding can never be taken for the
    // end. In the case that uses it, 1, 01, 1 give "aba" and the four zeros left over are an
    // unfinished code, which is dropped.
    for (int i = 0; i < 8; ++i) nodes.push_back({i + 1, leaf('a' + i)});
    nodes.push_back({leaf(end_code), leaf('z')});
    return nodes;
}

// With three_nodes, 110 0 10 111 reads as 'c', 'a', 'b' and the end. With with_runs, 0 10 110 111
// gives 'x', 0x90, 5, which expands to five letters. The limit on nodes is 256, as many inner
// nodes as a binary tree with 257 leaves has; the row with 257 supplies all 257 * 4 bytes, so its
// count is at fault and not missing data. In the row cut short, three nodes need 12 bytes and 4
// are there.
INSTANTIATE_TEST_SUITE_P(
    trees, squeezed_cases,
    ::testing::Values(
        squeezed_case{"one node", squeezed_stream(one_node, {0, 0, 0, 1}), codec::decode_status::ok, "AAA"},
        squeezed_case{"three nodes", squeezed_stream(three_nodes, {1, 1, 0, 0, 1, 0, 1, 1, 1}), codec::decode_status::ok, "cab"},
        squeezed_case{"codes across bytes, low bit first",
                      squeezed_stream(three_nodes, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1}), codec::decode_status::ok,
                      "bbbbbc"},
        squeezed_case{"bits after the end are not read", squeezed_stream(one_node, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0}),
                      codec::decode_status::ok, "A"},
        squeezed_case{"runs expanded after the codes", squeezed_stream(with_runs, {0, 1, 0, 1, 1, 0, 1, 1, 1}),
                      codec::decode_status::ok, "xxxxx"},
        squeezed_case{"no node: nothing but the end", squeezed_stream({}, {1}), codec::decode_status::ok, ""},
        squeezed_case{"the data ends before the end code", squeezed_stream(deep_zeros(), {1, 0, 1, 1}),
                      codec::decode_status::ok, "aba"},
        squeezed_case{"the padding of the last byte decodes too", squeezed_stream(one_node, {0, 0}), codec::decode_status::ok,
                      "AAAAAAAA"},
        squeezed_case{"a node its own child", squeezed_stream({{0, leaf(end_code)}}, {0, 0, 0, 0}),
                      codec::decode_status::damaged, ""},
        squeezed_case{"a loop through two nodes",
                      squeezed_stream({{1, leaf(end_code)}, {0, leaf('a')}}, {0, 0, 0, 0, 0, 0, 0, 0}),
                      codec::decode_status::damaged, ""},
        squeezed_case{"a node reached twice",
                      squeezed_stream({{1, 1}, {leaf('a'), leaf(end_code)}}, {0, 0, 1, 1}), codec::decode_status::damaged, ""},
        squeezed_case{"a child past the nodes", squeezed_stream({{5, leaf(end_code)}}, {1}), codec::decode_status::damaged, ""},
        squeezed_case{"a leaf past the end code", squeezed_stream({{leaf(257), leaf(end_code)}}, {1}),
                      codec::decode_status::damaged, ""},
        squeezed_case{"257 nodes", with_count(257, byte_vector(257 * 4, 0xFF)), codec::decode_status::damaged, ""},
        squeezed_case{"a negative count", with_count(-1, {}), codec::decode_status::damaged, ""},
        squeezed_case{"the tree cut short", with_count(3, {0xFE, 0xFF, 0xFE, 0xFE}), codec::decode_status::damaged, ""},
        squeezed_case{"not even a count", byte_vector{1}, codec::decode_status::damaged, ""}),
    [](const auto& info) { return test_name(info.param.what); });

// arc 5.21 leaves out the end code: the spare bits of the last byte then
// decode as codes too, unless the member's size ends the decoding.
TEST(squeezed_end, the_member_size_ends_a_stream_without_its_end_code) {
    // Two zero bits stand for "AA", but the byte that holds them is filled up with six more zeros,
    // which read as six more letters.
    const byte_vector stream = squeezed_stream(one_node, {0, 0});
    EXPECT_EQ(text_of(decode_squeezed(stream.data(), stream.size(), 1000).bytes), "AAAAAAAA");
    // The fourth argument is the member's unpacked size: decoding stops after 2 bytes and never
    // reaches the padding.
    codec::decode_result sized = decode_squeezed(stream.data(), stream.size(), 1000, 2);
    EXPECT_EQ(sized.status, codec::decode_status::ok);
    EXPECT_EQ(text_of(sized.bytes), "AA");
    // A stream shorter than the size still ends where its data does.
    EXPECT_EQ(text_of(decode_squeezed(stream.data(), stream.size(), 1000, 20).bytes), "AAAAAAAA");
}

// Every squeezed member arc 5.21 wrote here lacks its end code.
TEST(squeezed_end, arc_writes_no_end_code) {
    if (!tool_installed("arc")) GTEST_SKIP() << "arc is not installed";
    scratch_dir dir;
    const byte_vector letters = sixteen_letters(20000, 8);
    std::optional<byte_vector> archive = make_with_arc(dir, "", {{"LETTERS", letters}});
    ASSERT_TRUE(archive);
    const std::vector<walked_member> members = walk_members(*archive);
    ASSERT_EQ(members.size(), 1u);
    // The rest says nothing unless arc chose method 4; sixteen letters spread at random give it
    // few runs and repeats to prefer another method for.
    ASSERT_EQ(members[0].method, 4);
    const byte_vector data = data_of(*archive, members[0]);
    codec::decode_result unsized = decode_squeezed(data.data(), data.size(), 1u << 20);
    // Without the size, the spare bits of the last byte may add letters, how many depends on where
    // the codes end; hence at least, not equal.
    EXPECT_GE(unsized.bytes.size(), letters.size());
    codec::decode_result sized = decode_squeezed(data.data(), data.size(), 1u << 20, letters.size());
    EXPECT_TRUE(same_bytes(sized.bytes, letters));
}

// 1.5 KB of codes: 'A', then 0x90 255 again and again, 254 bytes for 3 bits.
TEST(squeezed_limit, a_bomb_stops_at_the_limit) {
    // The codes are 0 for the marker, 10 for the count 255, 110 for 'A' and 111 for the end. The
    // marker gets the shortest code, so a whole run costs 3 bits.
    const std::vector<squeeze_node> tree{{leaf(0x90), 1}, {leaf(255), 2}, {leaf('A'), leaf(end_code)}};
    // 'A' comes first because a run needs a byte before it to repeat.
    std::vector<int> bits{1, 1, 0};
    for (int i = 0; i < 5000; ++i) bits.insert(bits.end(), {0, 1, 0});
    bits.insert(bits.end(), {1, 1, 1});
    const byte_vector bomb = squeezed_stream(tree, bits);
    ASSERT_LT(bomb.size(), 2000u);
    codec::decode_result result = decode_squeezed(bomb.data(), bomb.size(), max_description_size);
    EXPECT_EQ(result.status, codec::decode_status::too_large);
    EXPECT_EQ(result.bytes.size(), max_description_size);
    // The same stream under twice the limit decodes to its end, 1 + 5000 * 254 = 1270001 bytes,
    // which shows that the limit alone stopped the first attempt and not damage in the stream.
    codec::decode_result unbounded = decode_squeezed(bomb.data(), bomb.size(), 2 * max_description_size);
    EXPECT_EQ(unbounded.status, codec::decode_status::ok);
    EXPECT_EQ(unbounded.bytes.size(), 1u + 5000u * 254u);
}

TEST(squeezed_by_arc, decode_to_the_input) {
    if (!tool_installed("arc")) GTEST_SKIP() << "arc is not installed";
    scratch_dir dir;
    byte_vector skewed = sixteen_letters(30000, 9);
    for (std::size_t i = 0; i < skewed.size(); i += 13) skewed[i] = 0x90;
    // Adds 20-byte runs, so the run stage has repeats as well as escaped markers to undo. The last
    // run starts at 29013 and ends within the 30000 bytes; fill_n checks no bounds, so a new size
    // or step must keep that room.
    for (std::size_t i = 100; i < skewed.size(); i += 997) std::fill_n(skewed.begin() + static_cast<long>(i), 20, 'Z');
    const std::vector<member_file> files{{"LETTERS", sixteen_letters(20000, 8)}, {"SKEWED", skewed}};
    std::optional<byte_vector> archive = make_with_arc(dir, "", files);
    ASSERT_TRUE(archive);
    // The original size goes along because arc's members have no end code; without it the padding
    // could add bytes after the text.
    expect_each_decodes(*archive, files, 4, [](const byte_vector& data, const member_file& file) {
        return decode_squeezed(data.data(), data.size(), 1u << 20, file.bytes.size());
    });
}

}  // namespace
