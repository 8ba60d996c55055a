// ZOO's LZD decoder: a stream written code by code here decodes to its text;
// what the test LZD encoder packs decodes to itself, through widening codes,
// full tables and clears (unar reads the same streams in zoo_test); damaged
// streams and output past the limit are refused.
#include "zoo_lzd.h"

#include <gtest/gtest.h>

#include "bit_writer.h"
#include "description_lookup.h"
#include "format_test_support.h"
#include "lzd_encoder.h"

namespace {

using namespace format_test;

byte_vector codes_of(std::initializer_list<unsigned> codes, int width = 9) {
    bit_writer w;
    for (unsigned code : codes) w.put(code, width);
    return w.bytes;
}

codec::decode_result decode(const byte_vector& stream, std::size_t limit = max_description_size) {
    return zoo::decode_lzd(stream.data(), stream.size(), limit);
}

TEST(zoo_lzd, decodes_codes_written_by_hand) {
    // A, B, "AB" (258), then 260 before it is defined: the previous string and its first byte.
    const codec::decode_result got = decode(codes_of({256, 'A', 'B', 258, 260, 257}));
    ASSERT_EQ(got.status, codec::decode_status::ok);
    EXPECT_EQ(std::string(got.bytes.begin(), got.bytes.end()), "ABABABA");
    // A clear starts the table again: 258 is "CD" after it, not "AB".
    const codec::decode_result cleared = decode(codes_of({256, 'A', 'B', 258, 256, 'C', 'D', 258, 257}));
    ASSERT_EQ(cleared.status, codec::decode_status::ok);
    EXPECT_EQ(std::string(cleared.bytes.begin(), cleared.bytes.end()), "ABABCDCD");
}

TEST(zoo_lzd, refuses_damaged_streams) {
    const struct {
        const char* what;
        byte_vector stream;
    } cases[] = {
        {"a code past the next free one", codes_of({256, 'A', 'B', 260, 257})},
        {"a string code to open a run", codes_of({256, 258, 257})},
        {"no end code", codes_of({256, 'A', 'B'})},
        {"no data", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode(c.stream).status, codec::decode_status::damaged) << c.what;
    }
}

TEST(zoo_lzd, round_trips_through_the_test_encoder) {
    const struct {
        const char* what;
        byte_vector bytes;
        bool fills_the_table;
    } inputs[] = {
        {"nothing", {}, false},
        {"one byte", bytes_of("x"), false},
        {"a description", sample_description(), false},
        {"text", text_like(200000, 11), true},
        {"random bytes", random_bytes(60000, 12), true},
        {"one byte repeated", byte_vector(300000, 0), false},
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.what);
        lzd_stats stats;
        const byte_vector stream = lzd_encode(input.bytes, &stats);
        const codec::decode_result got = decode(stream);
        ASSERT_EQ(got.status, codec::decode_status::ok);
        EXPECT_TRUE(got.bytes == input.bytes);
        if (input.fills_the_table) {
            EXPECT_GT(stats.clears, 1u);
            EXPECT_EQ(stats.widest, 13);
        }
    }
    lzd_stats runs;
    lzd_encode(byte_vector(300000, 0), &runs);
    EXPECT_GT(runs.repeats, 100u);  // every code of a run of one byte is sent before it is defined
}

TEST(zoo_lzd, stops_at_the_limit) {
    const byte_vector text = text_like(5000, 13);
    const byte_vector stream = lzd_encode(text);
    EXPECT_EQ(decode(stream, text.size()).status, codec::decode_status::ok);
    EXPECT_EQ(decode(stream, text.size() - 1).status, codec::decode_status::too_large);
    // A bomb: 16 MiB of zeros packed small, read with the description's limit.
    const byte_vector bomb = lzd_encode(byte_vector(16u << 20, 0));
    const codec::decode_result got = decode(bomb);
    EXPECT_EQ(got.status, codec::decode_status::too_large);
    EXPECT_LE(got.bytes.size(), max_description_size);
}

}  // namespace
