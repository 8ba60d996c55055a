// The first crunched forms (methods 5, 6, 7): no arc since 5.0 writes them,
// so the test writer makes them, Debian's arc (which still reads them)
// checks what it made, and our decoder must give back the input. Then
// streams no encoder writes, and a bomb.
#include "old_crunched.h"

#include <gtest/gtest.h>

#include "arc_test_support.h"
#include "arc_test_writers.h"

namespace {

using namespace arc;
using namespace arc_test;

struct old_method {
    int number;
    old_hash hash;
    bool runs_packed;
    codec::decode_result (*decode)(const std::uint8_t*, std::size_t, std::size_t);
};

const old_method old_methods[] = {
    {5, old_hash::mid_square, false, decode_crunched_5},
    {6, old_hash::mid_square, true, decode_crunched_6},
    {7, old_hash::product, true, decode_crunched_7},
};

byte_vector crunched_data(const old_method& method, const byte_vector& input) {
    return old_crunch(method.runs_packed ? rle90_pack(input) : input, method.hash);
}

struct named_input {
    std::string name;
    byte_vector bytes;
};

// Text long enough to fill the 4096-slot table, bytes that are all
// different, long runs, 0x90 bytes, one byte.
std::vector<named_input> inputs() {
    byte_vector marks = text_like(3000, 12);
    for (std::size_t i = 0; i < marks.size(); i += 5) marks[i] = 0x90;
    return {{"TEXT", text_like(60000, 11)},
            {"RANDOM", random_bytes(3000, 13)},
            {"RUNS", runs_of_random_bytes(20000, 14)},
            {"MARKS", marks},
            {"ONE", {'!'}}};
}

class old_crunched : public ::testing::TestWithParam<old_method> {};

TEST_P(old_crunched, decodes_what_the_test_writer_made) {
    const old_method& method = GetParam();
    for (const named_input& input : inputs()) {
        const byte_vector data = crunched_data(method, input.bytes);
        codec::decode_result result = method.decode(data.data(), data.size(), 1u << 20);
        EXPECT_EQ(result.status, codec::decode_status::ok) << input.name;
        EXPECT_TRUE(same_bytes(result.bytes, input.bytes)) << input.name;
    }
}

// arc reads the writer's members back to their input, CRC checked: the
// writer writes these methods as arc reads them.
TEST_P(old_crunched, arc_reads_what_the_test_writer_made) {
    if (!tool_installed("arc")) GTEST_SKIP() << "arc is not installed";
    const old_method& method = GetParam();
    scratch_dir dir;
    std::vector<byte_vector> parts;
    for (const named_input& input : inputs()) parts.push_back(member_bytes(method.number, input.name, crunched_data(method, input.bytes), input.bytes));
    parts.push_back(end_marker);
    write_bytes(dir / "OLD.ARC", joined(parts));
    std::optional<tool_run> tested = run(dir.in_here("arc t OLD.ARC") + " 2>/dev/null");
    ASSERT_TRUE(tested);
    EXPECT_EQ(tested->status, 0) << text_of(tested->out);
    for (const named_input& input : inputs()) {
        std::optional<tool_run> printed = run(dir.in_here("arc p OLD.ARC " + input.name) + " 2>/dev/null");
        ASSERT_TRUE(printed);
        ASSERT_FALSE(printed->out.empty());
        printed->out.pop_back();  // the form feed arc puts after each file
        EXPECT_TRUE(same_bytes(printed->out, input.bytes)) << input.name;
    }
}

// 2 MiB of zeros crunch to a few kilobytes; the limit stops their expansion.
TEST_P(old_crunched, a_bomb_stops_at_the_limit) {
    const old_method& method = GetParam();
    const byte_vector bomb = crunched_data(method, byte_vector(2u << 20, 0));
    ASSERT_LT(bomb.size(), 8000u);
    codec::decode_result result = method.decode(bomb.data(), bomb.size(), max_description_size);
    EXPECT_EQ(result.status, codec::decode_status::too_large);
    EXPECT_EQ(result.bytes.size(), max_description_size);
}

INSTANTIATE_TEST_SUITE_P(methods, old_crunched, ::testing::ValuesIn(old_methods),
                         [](const auto& info) { return "method_" + std::to_string(info.param.number); });

// Streams no encoder writes, for method 5.
class old_crunched_damage : public ::testing::Test {
protected:
    old_crunch_encoder encoder{old_hash::mid_square};
    // The first unused code from `after` on, other than `besides`.
    unsigned unused_code(unsigned after = 0, unsigned besides = 0x1000) const {
        unsigned code = after;
        while (encoder.is_used(code) || code == besides) ++code;
        return code;
    }
    codec::decode_status status_of(const std::vector<unsigned>& codes) const {
        const byte_vector data = old_crunch_encoder::pack(codes);
        return decode_crunched_5(data.data(), data.size(), 1000).status;
    }
};

TEST_F(old_crunched_damage, a_first_code_not_a_single_byte) {
    EXPECT_EQ(status_of({unused_code()}), codec::decode_status::damaged);
    EXPECT_EQ(status_of({encoder.single('A')}), codec::decode_status::ok);
}

TEST_F(old_crunched_damage, a_code_whose_chain_breaks) {
    // An unused code stands for the string being entered ("AA", into the
    // slot that "AAA" crunched to two codes shows); a second unused code
    // then leads through the first, a slot that never got a string.
    const unsigned a = encoder.single('A');
    const byte_vector aaa = old_crunch(bytes_of("AAA"), old_hash::mid_square);
    ASSERT_EQ(aaa.size(), 3u);
    const unsigned aa_slot = static_cast<unsigned>(((aaa[1] & 0x0F) << 8) | aaa[2]);
    const unsigned first_unused = unused_code(0, aa_slot);
    const unsigned second_unused = unused_code(first_unused + 1, aa_slot);
    EXPECT_EQ(status_of({a, aa_slot, first_unused}), codec::decode_status::ok);
    const byte_vector data = old_crunch_encoder::pack({a, first_unused, second_unused});
    codec::decode_result result = decode_crunched_5(data.data(), data.size(), 1000);
    EXPECT_EQ(result.status, codec::decode_status::damaged);
}

TEST_F(old_crunched_damage, a_run_marker_left_open_in_method_6) {
    const byte_vector data = old_crunch_encoder::pack({encoder.single('A'), encoder.single(0x90)});
    EXPECT_EQ(decode_crunched_6(data.data(), data.size(), 1000).status, codec::decode_status::damaged);
    EXPECT_EQ(decode_crunched_5(data.data(), data.size(), 1000).status, codec::decode_status::ok);
}

TEST_F(old_crunched_damage, the_last_half_byte_is_padding) {
    const byte_vector three = old_crunch_encoder::pack({encoder.single('x'), encoder.single('y'), encoder.single('z')});
    ASSERT_EQ(three.size(), 5u);
    codec::decode_result result = decode_crunched_5(three.data(), three.size(), 1000);
    EXPECT_EQ(result.status, codec::decode_status::ok);
    EXPECT_EQ(text_of(result.bytes), "xyz");
}

}  // namespace
