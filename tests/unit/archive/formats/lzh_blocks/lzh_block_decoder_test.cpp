// The static-Huffman block decoder: the streams a real LHA packs (-lh5-,
// -lh6-, -lh7-, made by jlha in the test, and the real DOS archives of
// /work/shared/realdata) decode to what unar extracts; a stream written bit
// by bit here reaches the zero runs, the extended lengths and the window
// check; damaged streams are refused.
#include "lzh_block_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "crc.h"
#include "format_test_support.h"
#include "lzh_archive.h"

namespace {

using namespace format_test;

// Compares decoded output, naming the first differing byte rather than printing it all.
::testing::AssertionResult decodes_to(const std::optional<byte_vector>& got, const byte_vector& expected) {
    if (!got) return ::testing::AssertionFailure() << "refused";
    if (got->size() != expected.size()) return ::testing::AssertionFailure() << got->size() << " bytes, not " << expected.size();
    const auto differ = std::mismatch(got->begin(), got->end(), expected.begin());
    if (differ.first != got->end()) return ::testing::AssertionFailure() << "differs from byte " << (differ.first - got->begin());
    return ::testing::AssertionSuccess();
}

const lzh_blocks::block_format* format_of(const std::string& method) {
    if (method == "-lh5-") return &lzh_blocks::lh5_format;
    if (method == "-lh6-") return &lzh_blocks::lh6_format;
    if (method == "-lh7-") return &lzh_blocks::lh7_format;
    return nullptr;
}

// Writes bits high bit first, as the block format reads them.
class msb_writer {
public:
    void put(unsigned value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if (held_ == 0) bytes.push_back(0);
            bytes.back() = static_cast<std::uint8_t>(bytes.back() | (((value >> i) & 1u) << (7 - held_)));
            held_ = (held_ + 1) % 8;
        }
    }
    void put_bits(const std::string& bits) {
        for (char bit : bits) put(bit == '1' ? 1 : 0, 1);
    }
    byte_vector bytes;

private:
    int held_ = 0;
};

// One block: "ABAAB" and a match of 3. The length code has symbols 2 (a
// long zero run), 3 and 4 (lengths 1 and 2); the character code gives 'A'
// and 'B' two bits and the match of 3 one, with zero runs between; the
// position code is the single `position_symbol`, then its extra bits.
byte_vector hand_made_block(int position_count_bits, unsigned position_symbol, unsigned extra = 0) {
    msb_writer w;
    w.put(6, 16);                   // symbols in the block
    w.put(5, 5);                    // length code: 5 lengths
    w.put_bits("000" "000" "001");  // symbols 0 and 1 unused, 2: length 1
    w.put(0, 2);                    // no zeros after the third
    w.put_bits("010" "010");        // symbols 3 and 4: length 2
    w.put(257, 9);                  // character code: 257 lengths
    w.put_bits("0");                // a run of 20 + 45 zeros
    w.put(45, 9);
    w.put_bits("11" "11");          // 'A' and 'B': length 2 (symbol 4)
    w.put_bits("0");                // a run of 20 + 169 zeros, up to 256
    w.put(169, 9);
    w.put_bits("10");               // the match of 3: length 1 (symbol 3)
    w.put(0, position_count_bits);  // position code: a single symbol
    w.put(position_symbol, position_count_bits);
    w.put_bits("10" "11" "10" "10" "11");  // A B A A B
    w.put_bits("0");                       // the match
    if (position_symbol > 1) w.put(extra, static_cast<int>(position_symbol - 1));
    return w.bytes;
}

std::optional<byte_vector> decode_all(const byte_vector& stream, std::size_t size, const lzh_blocks::block_format& format) {
    return lzh_blocks::decode(stream.data(), stream.size(), size, format);
}

TEST(lzh_blocks, decodes_a_block_written_bit_by_bit) {
    const struct {
        unsigned symbol, extra;
        const char* expected;
    } distances[] = {
        {0, 0, "ABAABBBB"},  // 1 back
        {2, 0, "ABAABAAB"},  // 3 back
        {2, 1, "ABAABBAA"},  // 4 back
        {3, 0, "ABAABABA"},  // 5 back
    };
    for (const auto& d : distances) {
        SCOPED_TRACE(d.expected);
        EXPECT_TRUE(decodes_to(decode_all(hand_made_block(4, d.symbol, d.extra), 8, lzh_blocks::lh5_format), bytes_of(d.expected)));
        EXPECT_TRUE(decodes_to(decode_all(hand_made_block(5, d.symbol, d.extra), 8, lzh_blocks::lh7_format), bytes_of(d.expected)));
    }
    // Output stops at the size asked for, inside the match.
    EXPECT_TRUE(decodes_to(decode_all(hand_made_block(4, 2, 1), 6, lzh_blocks::lh5_format), bytes_of("ABAABB")));
}

TEST(lzh_blocks, refuses_a_match_past_the_window_or_before_the_start) {
    const byte_vector five_back = hand_made_block(5, 3, 0);
    EXPECT_TRUE(decode_all(five_back, 8, lzh_blocks::block_format{5, 17, 5}));
    EXPECT_FALSE(decode_all(five_back, 8, lzh_blocks::block_format{4, 17, 5}));
    EXPECT_FALSE(decode_all(hand_made_block(5, 3, 1), 8, lzh_blocks::lh7_format));  // 6 back, 5 bytes out
    EXPECT_FALSE(decode_all(hand_made_block(5, 3, 3), 8, lzh_blocks::lh7_format));  // 8 back
}

TEST(lzh_blocks, refuses_damaged_tables) {
    struct case_t {
        const char* what;
        std::vector<std::pair<unsigned, int>> fields;  // value, bits
    };
    const case_t cases[] = {
        // Each would give "A" (a single character code and a single
        // position code follow) if its fault were let through.
        {"an over-full length code", {{1, 16}, {3, 5}, {1, 3}, {1, 3}, {1, 3}, {0, 2}, {0, 9}, {65, 9}, {0, 4}, {0, 4}}},
        {"more lengths than symbols", {{1, 16}, {20, 5}}},
        {"a single length symbol out of range", {{1, 16}, {0, 5}, {19, 5}}},
        {"a length over 16", {{1, 16}, {1, 5}, {7, 3}, {0x3FF, 10}, {0, 1}}},
        {"a zero run past the symbols", {{1, 16}, {0, 5}, {2, 5}, {510, 9}, {491, 9}}},
        {"a block of no symbols", {{0, 16}, {0, 5}, {0, 5}, {0, 9}, {65, 9}, {0, 4}, {0, 4}}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        msb_writer w;
        for (auto [value, bits] : c.fields) w.put(value, bits);
        w.put(0, 32);
        EXPECT_FALSE(lzh_blocks::decode(w.bytes.data(), w.bytes.size(), 1, lzh_blocks::lh5_format));
    }
}

class lha_packs : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tool_available("lha")) GTEST_SKIP() << "lha (jlha-utils) is not installed";
    }
    // The member `name` holding `bytes`, packed by lha with `-o<level>`.
    std::optional<lzh_member> pack(const std::string& name, const byte_vector& bytes, int level) {
        write_bytes(dir / name, bytes);
        const std::string archive = "o" + std::to_string(level) + ".lzh";
        std::filesystem::remove(dir / archive);
        if (dir.run("lha ao" + std::to_string(level) + " " + archive + " " + name) != 0) return std::nullopt;
        std::vector<lzh_member> members = lzh_members(read_bytes(dir / archive));
        if (members.size() != 1) return std::nullopt;
        return members[0];
    }
    scratch_dir dir;
};

TEST_F(lha_packs, each_method_decodes_to_the_original) {
    byte_vector far_repeats = random_bytes(20000, 7);
    const byte_vector again = far_repeats;
    far_repeats.insert(far_repeats.end(), again.begin(), again.end());  // matches 20 000 back
    byte_vector long_runs(70000, 'z');
    const byte_vector tail = text_like(5000, 3);
    long_runs.insert(long_runs.end(), tail.begin(), tail.end());
    const struct {
        const char* what;
        byte_vector bytes;
        int lowest_level;  // the first method whose window holds its matches
    } inputs[] = {
        {"a description", sample_description(), 5},
        {"text over several blocks", text_like(400000, 1), 5},
        {"long runs", long_runs, 5},
        {"repeats 20 000 back", far_repeats, 6},
    };
    for (int level : {5, 6, 7}) {
        for (const auto& input : inputs) {
            if (level < input.lowest_level) continue;
            SCOPED_TRACE(std::string(input.what) + ", -lh" + std::to_string(level) + "-");
            std::optional<lzh_member> member = pack("data.bin", input.bytes, level);
            ASSERT_TRUE(member);
            ASSERT_EQ(member->method, "-lh" + std::to_string(level) + "-");
            EXPECT_TRUE(decodes_to(lzh_blocks::decode(member->packed.data(), member->packed.size(), member->original_size,
                                                     *format_of(member->method)),
                                   input.bytes));
        }
    }
}

TEST_F(lha_packs, truncated_or_damaged_streams_end) {
    const byte_vector text = text_like(30000, 5);
    std::optional<lzh_member> member = pack("data.txt", text, 5);
    ASSERT_TRUE(member && member->method == "-lh5-");
    for (std::size_t cut = 0; cut < member->packed.size(); cut += member->packed.size() / 20 + 1) {
        EXPECT_FALSE(lzh_blocks::decode(member->packed.data(), cut, text.size(), lzh_blocks::lh5_format)) << "cut at " << cut;
    }
    for (std::size_t at = 0; at < member->packed.size(); at += member->packed.size() / 20 + 1) {
        byte_vector damaged = member->packed;
        damaged[at] ^= 0x5A;
        std::optional<byte_vector> got = lzh_blocks::decode(damaged.data(), damaged.size(), text.size(), lzh_blocks::lh5_format);
        EXPECT_TRUE(!got || got->size() == text.size()) << "damaged at " << at;
    }
}

// Real archives of LHA 2.13, 2.55e, LH/2 2.22 and LHARK 0.4d: each member
// decodes to what unar extracts, and to the CRC-16 of its header. (LHARK's
// own -lh7- is another format under the same name: unar fails on it too.)
TEST(lzh_blocks_real_data, dos_archives_decode_as_unar_extracts_them) {
    const std::filesystem::path folder = "/work/shared/realdata/formats/lha";
    if (!std::filesystem::exists(folder)) GTEST_SKIP() << "no real data";
    if (!tool_available("unar")) GTEST_SKIP() << "unar is not installed";
    const char* archives[] = {"lha213_lh5.lzh", "lha213_lh5_long.lzh", "lha255e_lh5.lzh", "lh2_222_lh5.lzh",
                              "lhark04d_lh5.lzh"};
    int decoded = 0;
    for (const char* name : archives) {
        SCOPED_TRACE(name);
        scratch_dir out;
        ASSERT_EQ(out.run("unar -q -D -o . '" + (folder / name).string() + "'"), 0);
        for (const lzh_member& member : lzh_members(read_bytes(folder / name))) {
            const lzh_blocks::block_format* format = format_of(member.method);
            ASSERT_NE(format, nullptr) << member.method;
            std::optional<byte_vector> got = lzh_blocks::decode(member.packed.data(), member.packed.size(), member.original_size, *format);
            ASSERT_TRUE(decodes_to(got, read_bytes(out / member.name))) << member.name;
            EXPECT_EQ(codec::crc16_of(got->data(), got->size()), member.crc);
            ++decoded;
        }
    }
    EXPECT_EQ(decoded, 5);
}

}  // namespace
