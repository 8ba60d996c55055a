// Known answers for the Shrink, Reduce and Implode decoders: inputs encoded by
// the test encoders in tests/tools decode to themselves; fixed streams that
// Info-ZIP's unzip and 7-Zip accept decode to their text; output stops at
// exactly the size; damaged streams are refused.
#include "legacy/legacy_methods.h"

#include <gtest/gtest.h>

#include "crc32_reference.h"

#include <algorithm>
#include <random>
#include <string>

#include "bit_writer.h"
#include "legacy_encoders.h"

using namespace zip::legacy;

namespace {

// A refusal becomes visible text, so EXPECT_EQ can print it and no empty optional is read.
std::string text_of(const std::optional<byte_vector>& data) {
    return data ? std::string(data->begin(), data->end()) : "<none>";
}

// Compares decoded output, naming the first differing byte rather than printing it all.
::testing::AssertionResult decodes_to(const std::optional<byte_vector>& got, const byte_string& expected) {
    if (!got) return ::testing::AssertionFailure() << "refused";
    if (got->size() != expected.size()) {
        return ::testing::AssertionFailure() << got->size() << " bytes instead of " << expected.size();
    }
    // This form of mismatch has no end for the second range and reads as many bytes as the first
    // holds, so the sizes must have been compared already.
    const auto differ = std::mismatch(got->begin(), got->end(), expected.begin());
    if (differ.first != got->end()) return ::testing::AssertionFailure() << "differs from byte " << (differ.first - got->begin());
    return ::testing::AssertionSuccess();
}

byte_string bytes_of(const std::string& text) { return byte_string(text.begin(), text.end()); }

// Takes two digits a byte, so "61c4" gives 0x61 and 0xC4. An odd last digit is dropped.
byte_string from_hex(const std::string& hex) {
    byte_string out;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2) out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(at, 2), nullptr, 16)));
    return out;
}

// --- Inputs

byte_string random_bytes(std::size_t count, unsigned seed) {
    // The standard fixes this generator's sequence, so a seed gives the same bytes on every
    // platform. A distribution from the library would not promise that.
    std::mt19937 random(seed);
    byte_string out(count);
    for (auto& b : out) b = static_cast<std::uint8_t>(random());
    return out;
}

// Words of a small alphabet: many repeats at many distances, long LZW strings.
byte_string text_like(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::string> words(300);
    for (auto& word : words) {
        // The bound is drawn anew at each check, so words have 2 to 7 letters and the longest are
        // rare. Drawing it once before the loop would change the text that every seed gives, and
        // with it the streams of the tests that rely on chosen seeds.
        for (unsigned i = 0; i < 2 + random() % 6; ++i) word += static_cast<char>('a' + random() % 10);
    }
    byte_string out;
    while (out.size() < count) {
        const std::string& word = words[random() % words.size()];
        out.insert(out.end(), word.begin(), word.end());
        out.push_back(random() % 9 == 0 ? '\n' : ' ');
    }
    // The last word may run past the end, so it is cut to give exactly the count asked for.
    out.resize(count);
    return out;
}

// A random block as long as the window, then its start again: the only
// match lies at the window's far end.
byte_string far_repeat(std::size_t window) {
    byte_string out = random_bytes(window, 7);
    // At most 600 bytes are repeated: a window of 256 gives 512 bytes in all, one of 8192 gives
    // 8792. The start is copied out first because a vector cannot insert a range of itself.
    const byte_string start(out.begin(), out.begin() + static_cast<long>(std::min<std::size_t>(window, 600)));
    out.insert(out.end(), start.begin(), start.end());
    return out;
}

// Zeros first (matches reaching before the start), runs long enough for the
// longest matches, and the byte Reduce escapes (144).
byte_string zeros_runs_and_escapes() {
    byte_string out(700, 0);
    for (unsigned c : {144u, unsigned{'x'}, 144u, 0u, unsigned{'y'}}) out.insert(out.end(), 400, static_cast<std::uint8_t>(c));
    byte_string escapes = random_bytes(3000, 3);
    // Every third byte becomes 144, which puts at least 1000 escapes among bytes that seldom form
    // matches.
    for (std::size_t i = 0; i < escapes.size(); i += 3) escapes[i] = 144;
    out.insert(out.end(), escapes.begin(), escapes.end());
    return out;
}

struct sample {
    const char* name;
    byte_string bytes;
};

const std::vector<sample>& samples() {
    // Built at the first call and kept for the whole run, so the tests for Implode and Reduce
    // share the same inputs. The empty one must decode to an empty buffer, since decodes_to counts
    // a missing value as a refusal.
    static const std::vector<sample> all = {
        {"empty", {}},
        {"one byte", {'A'}},
        {"text", text_like(20000, 1)},
        {"random", random_bytes(6000, 2)},
        {"zeros, runs and escapes", zeros_runs_and_escapes()},
        {"far 256", far_repeat(256)},
        {"far 1K", far_repeat(1024)},
        {"far 4K", far_repeat(4096)},
        {"far 8K", far_repeat(8192)},
    };
    return all;
}

// --- Implode

struct implode_variant {
    const char* name;
    implode_options options;
};

// The first option chooses the 8K window, the second a tree for literals. In the fixed streams
// below they appear as flag bits 2 and 4.
const implode_variant implode_variants[] = {
    {"4K", {false, false}},
    {"8K", {true, false}},
    {"4K literal tree", {false, true}},
    {"8K literal tree", {true, true}},
};

// The stream itself tells neither its decoded size nor its variant, so both must be given, and the
// options must be those it was encoded with.
std::optional<byte_vector> explode_all(const byte_string& stream, std::size_t size, const implode_options& options) {
    return explode(stream.data(), stream.size(), size, implode_flags(options));
}

TEST(Explode, DecodesEveryInputInEveryVariant) {
    for (const implode_variant& variant : implode_variants) {
        for (const sample& input : samples()) {
            SCOPED_TRACE(std::string(variant.name) + ", " + input.name);
            const byte_string stream = implode(input.bytes, variant.options);
            EXPECT_TRUE(decodes_to(explode_all(stream, input.bytes.size(), variant.options), input.bytes));
        }
    }
}

// The inputs above reach each kind of token the stream can hold.
TEST(Explode, InputsReachEveryKindOfToken) {
    for (const implode_variant& variant : implode_variants) {
        SCOPED_TRACE(variant.name);
        const lz_limits limits = implode_limits(variant.options);
        // Reset for each variant but gathered over all samples, so one input reaching a kind of
        // token is enough.
        bool literal = false, shortest = false, extension = false, longest = false, far_end = false, before_start = false;
        for (const sample& input : samples()) {
            std::size_t at = 0;
            for (const lz_token& token : lz_parse(input.bytes, limits)) {
                literal |= token.is_literal();
                shortest |= token.length == limits.min_length;
                // The length symbol holds 0 to 63 above the minimum, and 63 announces an extra
                // byte. With a min_length of 3, the first length to need that byte is 66.
                extension |= token.length >= limits.min_length + 63;
                longest |= token.length == limits.max_length;
                far_end |= token.distance == limits.window;
                // Here `at` is the number of bytes put out before this token, so a greater
                // distance points before the start. It must be advanced only after this check.
                before_start |= !token.is_literal() && token.distance > at;
                at += token.is_literal() ? 1 : token.length;
            }
        }
        EXPECT_TRUE(literal && shortest && extension && longest && far_end && before_start);
    }
}

// Streams from chosen tokens, for the paths a greedy parse reaches seldom.
struct token_case {
    const char* name;
    // A function rather than a list, because the same case needs other lengths and distances under
    // each variant's limits.
    std::vector<lz_token> (*tokens)(const lz_limits& limits);
};

std::vector<lz_token> literals_of(const byte_string& bytes) {
    std::vector<lz_token> tokens;
    for (std::uint8_t b : bytes) tokens.push_back(lz_token::byte(b));
    return tokens;
}

// Cases without matches, or with a single length and distance, leave most or all counts of a tree
// at zero. The encoder must still write a complete tree for each, as the decoder reads the trees
// before any token.
const token_case implode_token_cases[] = {
    {"only literals: flat length and distance trees", [](const lz_limits&) { return literals_of(random_bytes(300, 4)); }},
    {"every byte value", [](const lz_limits&) {
         byte_string all(256);
         for (unsigned i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
         return literals_of(all);
     }},
    {"matches before the start read zeros", [](const lz_limits& limits) {
         // The first two matches read nothing but zeros. With a min_length of 3, 3 + 1 + 73 + 1 =
         // 78 bytes are out when the last one begins, so its distance of 100 starts 22 bytes
         // before the output, runs into real bytes and then repeats what it has just written.
         return std::vector<lz_token>{lz_token::match(limits.min_length, limits.window), lz_token::byte('a'),
                                      lz_token::match(limits.min_length + 70, limits.window - 1), lz_token::byte('b'),
                                      lz_token::match(limits.max_length, 100)};
     }},
    {"lengths around the extension byte", [](const lz_limits& limits) {
         std::vector<lz_token> tokens = literals_of(bytes_of("pattern"));
         // Up to 62 the length symbol says it all. 63 adds an extra byte of 0, 64 one of 1, and
         // 318 = 63 + 255 is the most that byte can carry. The distance of 7 is the length of
         // "pattern", so the first match starts at its first letter.
         for (unsigned beyond : {0u, 1u, 62u, 63u, 64u, 200u, 318u}) {
             tokens.push_back(lz_token::match(limits.min_length + beyond, 7));
             tokens.push_back(lz_token::byte('.'));
         }
         tokens.push_back(lz_token::match(limits.max_length, 3));
         return tokens;
     }},
    {"distances to the window's far end", [](const lz_limits& limits) {
         // A full window of random bytes comes first, so the first match, at the greatest
         // distance, starts at the very first byte. The pairs 64 and 65, and 128 and 129, lie on
         // either side of the step where the distance's upper part, coded by the tree, goes from 0
         // to 1: the lower part has 6 bits with the 4K window and 7 with the 8K one.
         std::vector<lz_token> tokens = literals_of(random_bytes(limits.window, 5));
         for (std::size_t distance : {limits.window, limits.window - 1, std::size_t{64}, std::size_t{65}, std::size_t{128},
                                      std::size_t{129}, std::size_t{1}, limits.window / 2 + 1}) {
             tokens.push_back(lz_token::match(limits.min_length + 1, distance));
         }
         return tokens;
     }},
    {"one length and one distance in use", [](const lz_limits& limits) {
         std::vector<lz_token> tokens = literals_of(bytes_of("abcdefgh"));
         for (int i = 0; i < 40; ++i) tokens.push_back(lz_token::match(limits.min_length + 5, 8));
         return tokens;
     }},
};

TEST(Explode, DecodesChosenTokens) {
    for (const implode_variant& variant : implode_variants) {
        for (const token_case& test : implode_token_cases) {
            SCOPED_TRACE(std::string(variant.name) + ", " + test.name);
            const std::vector<lz_token> tokens = test.tokens(implode_limits(variant.options));
            // The expected bytes come from expanding the tokens directly, without the encoder or
            // the decoder, and their count is the size asked of explode.
            const byte_string expected = lz_expand(tokens);
            EXPECT_TRUE(decodes_to(explode_all(implode_tokens(tokens, variant.options), expected.size(), variant.options), expected));
        }
    }
}

// The trees' stored form and codes, as the application note derives them.
TEST(ShannonFanoTree, LengthsAreCompleteCodesOfAtMost16Bits) {
    std::vector<std::size_t> skewed(64, 0);
    std::size_t a = 1, b = 1;
    for (auto& count : skewed) {  // Fibonacci counts: a plain Huffman code would need 63 bits
        count = a;
        // Steps the pair without a third variable: (1, 1) becomes (1, 2), then (2, 3), then (3,
        // 5), so the counts run 1, 1, 2, 3.
        b = a + b;
        a = b - a;
    }
    for (const std::vector<std::size_t>& counts :
         {skewed, std::vector<std::size_t>(256, 0), std::vector<std::size_t>(64, 5), std::vector<std::size_t>{9, 0, 0, 0}}) {
        const std::vector<int> lengths = shannon_fano_lengths(counts);
        double kraft = 0;
        for (int length : lengths) {
            // Symbols that never occur get a length too, since the stored form has no way to write
            // a length of 0.
            EXPECT_GE(length, 1);
            EXPECT_LE(length, 16);
            // A code of length n takes up 1/2^n of the code space. A sum of 1 means that no bit
            // pattern is left over and none is claimed twice; four codes of 2 bits, for example,
            // give 4 × 1/4. Sums of such powers of two are exact in a double.
            kraft += 1.0 / static_cast<double>(1u << length);
        }
        EXPECT_DOUBLE_EQ(kraft, 1.0);
    }
    // The first byte is the number of bytes that follow, less one. In each of those the high half
    // is a run less one and the low half a length less one, so 0xF5 is 16 symbols of 6 bits, and
    // four of them make 64.
    EXPECT_EQ(packed_tree(std::vector<int>(64, 6)), (byte_string{3, 0xF5, 0xF5, 0xF5, 0xF5}));
    // Codes are handed out from the longest length and the last symbol backwards, starting at
    // zero: symbol 3 gets 000, symbol 2 gets 001, symbol 0 gets 01 and symbol 1 gets 1. As
    // numbers, in symbol order, these are 1, 1, 1, 0.
    EXPECT_EQ(shannon_fano_codes({2, 1, 3, 3}), (std::vector<unsigned>{1, 1, 1, 0}));
}

// --- Shrink

struct shrink_case {
    const char* name;
    byte_string input;
    shrink_options options;
    unsigned least_clears;  // partial clears the stream must hold
};

TEST(Unshrink, DecodesWithAndWithoutPartialClears) {
    // In the "abab" case the encoder sends 'a', 'b', 257 for "ab" and then 259 for "aba", a string
    // it defined just as it sent 257. The decoder defines it one code later, so it must build it
    // from the previous string and that string's first byte: "ab" + 'a'.
    const shrink_case cases[] = {
        {"one byte", {'A'}, {}, 0},
        {"a code sent before it is defined", bytes_of("abababababababababab"), {}, 0},
        {"random, codes up to 13 bits", random_bytes(7000, 6), {}, 0},
        {"text filling the table twice", text_like(60000, 8), {}, 2},
        {"random filling the table", random_bytes(20000, 9), {}, 2},
        {"far repeats", far_repeat(8192), {}, 1},
        {"clears every 40 new codes", text_like(6000, 10), {40}, 20},
        {"clears every new code", bytes_of("the rain in spain stays mainly in the plain"), {1}, 10},
    };
    for (const shrink_case& test : cases) {
        SCOPED_TRACE(test.name);
        shrink_stats stats;
        const byte_string stream = shrink(test.input, test.options, &stats);
        EXPECT_TRUE(decodes_to(unshrink(stream.data(), stream.size(), test.input.size()), test.input));
        // Without this a stream that held no clears would decode as well, and the case would pass
        // without testing them.
        EXPECT_GE(stats.partial_clears, test.least_clears);
        // A zero here demands that there are none, which keeps those cases on the path without
        // clears.
        if (test.least_clears == 0) {
            EXPECT_EQ(stats.partial_clears, 0u);
        }
    }
}

// A clear can free the prefix of the code defined next. That code is still
// defined, and once a new string takes its prefix's slot it stands for that
// string and its own byte; Info-ZIP's unzip and 7-Zip read it so.
TEST(Unshrink, DecodesCodesWhosePrefixSlotWasReused) {
    struct adopting_case {
        unsigned seed;
        std::size_t size;
        unsigned clear_every;
    };
    // Whether such a code turns up depends on the seed, the size and the interval together. After
    // a change to any of them, or to text_like, the check of adopted_sent tells whether the case
    // still tests anything.
    for (const adopting_case& test : {adopting_case{7, 20000, 700}, adopting_case{2, 20000, 100}}) {
        SCOPED_TRACE("seed " + std::to_string(test.seed));
        shrink_options options;
        options.clear_every = test.clear_every;
        options.send_adopted_orphans = true;
        shrink_stats stats;
        const byte_string input = text_like(test.size, test.seed);
        const byte_string stream = shrink(input, options, &stats);
        EXPECT_GT(stats.adopted_sent, 0u);
        EXPECT_TRUE(decodes_to(unshrink(stream.data(), stream.size(), input.size()), input));
    }
}

// The table-filling streams reach the paths the decoder has: all code
// widths, codes sent before they are defined, and codes reused after a clear.
TEST(Unshrink, StreamsReachEveryPath) {
    shrink_stats text, run;
    shrink(text_like(60000, 8), {}, &text);
    // In a run of one letter, each code after the first names the string being defined at that
    // moment: 'a', then 257 for "aa", then 258 for "aaa". The strings grow by one byte each, so
    // about 100 codes cover the 5000 bytes.
    shrink(byte_string(5000, 'a'), {}, &run);
    EXPECT_EQ(text.widest, 13u);
    // From 9 to 13 bits takes four raises. The width never goes down again, not even after a
    // clear.
    EXPECT_EQ(text.width_raises, 4u);
    EXPECT_GT(text.reused_codes, 100u);
    EXPECT_GT(run.unknown_codes, 10u);
}

// --- Reduce

std::optional<byte_vector> unreduce_all(const byte_string& stream, std::size_t size, int factor) {
    return unreduce(stream.data(), stream.size(), size, factor);
}

TEST(Unreduce, DecodesEveryInputWithEveryFactorAndFollowerSetSize) {
    for (int factor = 1; factor <= 4; ++factor) {
        // 32 is the largest set the format allows, while 0 leaves no sets, so each byte is written
        // as 8 plain bits. The sizes between vary the number of index bits.
        for (unsigned followers : {32u, 0u, 1u, 2u, 5u}) {
            for (const sample& input : samples()) {
                SCOPED_TRACE("factor " + std::to_string(factor) + ", " + std::to_string(followers) + " followers, " + input.name);
                const byte_string stream = reduce(input.bytes, {factor, followers});
                EXPECT_TRUE(decodes_to(unreduce_all(stream, input.bytes.size(), factor), input.bytes));
            }
        }
    }
}

TEST(Unreduce, DecodesChosenTokens) {
    for (int factor = 1; factor <= 4; ++factor) {
        SCOPED_TRACE("factor " + std::to_string(factor));
        const lz_limits limits = reduce_limits(factor);
        // The length shares its byte with the distance's high bits, so its field shrinks as the
        // factor grows, and a field of all ones announces the extra byte. Factor 1 has 7 bits,
        // giving 3 + 127 = 130; factor 4 has 4 bits, giving 3 + 15 = 18.
        const unsigned long_from = 3 + (0x7Fu >> (factor - 1));  // lengths from here take an extra byte
        // Both matches reach before the start and read zeros. A length of 3 needs a distance above
        // 256: with a nearer one the byte after the escape would be 0, which stands for a literal
        // 144.
        std::vector<lz_token> tokens = {lz_token::match(4, limits.window), lz_token::byte(144),
                                        lz_token::match(3, 257)};
        const std::vector<lz_token> block = literals_of(random_bytes(limits.window, 11));
        tokens.insert(tokens.end(), block.begin(), block.end());
        for (std::size_t distance : {limits.window, limits.window - 1, std::size_t{256}, std::size_t{257}, std::size_t{1}}) {
            // The lengths begin at 4 because 3 could not be written at the distances 1 and 256.
            for (unsigned length : {4u, long_from - 1, long_from, long_from + 1, limits.max_length}) {
                tokens.push_back(lz_token::match(length, distance));
            }
        }
        const byte_string expected = lz_expand(tokens);
        EXPECT_TRUE(decodes_to(unreduce_all(reduce_tokens(tokens, {factor}), expected.size(), factor), expected));
    }
}

// Hand-made from the application note: one copy per factor, whose byte after
// DLE carries both the length and the distance's high bits.
TEST(Unreduce, SplitsLengthAndDistanceByFactor) {
    struct split_case {
        int factor;
        unsigned v, y;
        unsigned length;
        std::size_t distance;
    };
    // Factor 2 as an example: 0xC5 is 11 000101 in binary, so the top two bits give 3 and the
    // lower six give 5. The length is 5 + 3 = 8 and the distance 3 * 256 + 0x20 + 1 = 801.
    const split_case cases[] = {
        {1, 0x85, 0x10, 5 + 3, 256 + 0x10 + 1},
        {2, 0xC5, 0x20, 5 + 3, 3 * 256 + 0x20 + 1},
        {3, 0xA5, 0x30, 5 + 3, 5 * 256 + 0x30 + 1},
        {4, 0x95, 0x40, 5 + 3, 9 * 256 + 0x40 + 1},
    };
    for (const split_case& test : cases) {
        SCOPED_TRACE("factor " + std::to_string(test.factor));
        bit_writer w;
        for (int j = 0; j < 256; ++j) w.put(0, 6);  // no follower sets: every byte as 8 bits
        // The text is as long as the distance, so the copy starts at its first byte and an error
        // of one in the distance shows.
        const byte_string text = random_bytes(test.distance, 12);
        // A 144 in the text would start an escape, so it is written as 'x'. The expected tokens
        // below must make the same exchange.
        for (std::uint8_t c : text) w.put(c == 144 ? 'x' : c, 8);
        for (unsigned c : {144u, test.v, test.y}) w.put(c, 8);
        std::vector<lz_token> tokens;
        for (std::uint8_t c : text) tokens.push_back(lz_token::byte(c == 144 ? 'x' : c));
        tokens.push_back(lz_token::match(test.length, test.distance));
        const byte_string expected = lz_expand(tokens);
        EXPECT_TRUE(decodes_to(unreduce_all(w.bytes, expected.size(), test.factor), expected));
    }
}

TEST(Unreduce, ExpandsLiteralsEscapesAndCopies) {
    bit_writer w;
    for (int j = 0; j < 256; ++j) w.put(0, 6);  // no follower sets
    for (unsigned c : {65u, 66u, 144u, 0u, 67u, 144u, 2u, 2u}) w.put(c, 8);
    // Factor 1: V=2 gives a length of 2+3, Y=2 a distance of 3.
    EXPECT_EQ(text_of(unreduce(w.bytes.data(), w.bytes.size(), 9, 1)), "AB\x90" "CB\x90" "CB\x90");
}

TEST(Unreduce, ReadsFollowerSets) {
    bit_writer w;
    // The sets are stored from byte 255 down to byte 0, so the order of this loop is part of the
    // format.
    for (int j = 255; j >= 0; --j) {
        if (j == 'A') {
            w.put(2, 6);
            w.put('X', 8);
            w.put('Y', 8);
        } else {
            w.put(0, 6);
        }
    }
    w.put('A', 8);  // after byte 0 (no followers): a literal
    // After a byte that has followers, one bit comes first: 0 for an index into the set, 1 for 8
    // plain bits. A set of two needs an index of one bit.
    w.put(0, 1);    // after 'A': from its followers,
    w.put(1, 1);    // index 1 → 'Y'
    w.put('Z', 8);  // after 'Y' (no followers): a literal
    EXPECT_EQ(text_of(unreduce(w.bytes.data(), w.bytes.size(), 3, 2)), "AYZ");
}

// --- Fixed streams. Made once by the test encoders; tests/e2e/test_legacy_methods.py
// reads this table and checks each stream with Info-ZIP's unzip and 7-Zip,
// so keep one entry a line in this form.
struct known_answer {
    // 1 is Shrink, 2 to 5 are Reduce with factors 1 to 4, and 6 is Implode, the only one whose
    // flags matter here.
    int method;
    std::uint16_t flags;
    const char* text;
    const char* stream;
};

const known_answer known_answers[] = {
    {1, 0x0, "abababababababababab", "61c4041c28b0204182"},
    {1, 0x0, "the rain in spain stays mainly in the plain, the rain in spain", "74d0940121274c1a8002dc800808620e1c8002c2040431874e188002f2cc01d1264c408002d8e40191c60d088002e8a02903020e1b8002c2a471c302041d8002d0940121274c1a8002dc801008620e1c8002c20804"},
    {6, 0x0, "abcabcabcabc xyz xyz xyz! ==========================================================================================", "075711f7f7f73726010500f6f6f6d605c38a1d232c48bc79f50c1f12640fa018"},
    {6, 0x2, "abcabcabcabc xyz xyz xyz! ==========================================================================================", "075711f7f7f73726010500f6f6f6d605c38a1d23589078f3ea197c48903d00c500"},
    {6, 0x4, "abcabcabcabc xyz xyz xyz! ==========================================================================================", "17fbfb0203fbab03fbfb2b0312fb3b22fbfbfbfbfbfbfbbb8a074711f7f7f74726010500f6f6f6d605f196b09f2ec3f327402f00"},
    {6, 0x6, "abcabcabcabc xyz xyz xyz! ==========================================================================================", "17fbfb0203fbab03fbfb2b0312fb3b22fbfbfbfbfbfbfbbb8a074711f7f7f74726010500f6f6f6d605f196603f5d06cf9f007a01"},
};

TEST(LegacyDecoders, DecodeFixedStreams) {
    for (const known_answer& answer : known_answers) {
        SCOPED_TRACE(std::to_string(answer.method) + "/" + std::to_string(answer.flags) + ": " + answer.text);
        const byte_string stream = from_hex(answer.stream);
        const std::string text = answer.text;
        EXPECT_EQ(text_of(decode_legacy_method(answer.method, stream.data(), stream.size(), text.size(), answer.flags)), text);
    }
}

// --- Edges: the size, truncation and damage.

struct encoded_case {
    std::string name;
    int method;
    std::uint16_t flags;
    byte_string input;
    byte_string stream;
};

std::vector<encoded_case> one_stream_per_variant() {
    const byte_string input = text_like(3000, 13);
    // A clear every 50 new codes puts partial clears into this short input, so the tests of size
    // and truncation meet them too.
    std::vector<encoded_case> cases = {{"shrink", 1, 0, input, shrink(input, {50})}};
    for (const implode_variant& variant : implode_variants) {
        cases.push_back({std::string("implode ") + variant.name, 6, implode_flags(variant.options), input, implode(input, variant.options)});
    }
    for (int factor = 1; factor <= 4; ++factor) {
        // The factor is part of the method number: factor 1 is method 2 and factor 4 is method 5.
        cases.push_back({"reduce " + std::to_string(factor), 1 + factor, 0, input, reduce(input, {factor})});
    }
    return cases;
}

TEST(LegacyDecoders, StopAtExactlyTheSize) {
    for (const encoded_case& test : one_stream_per_variant()) {
        // All are below the 3000 bytes the stream holds. A match or string that would run past the
        // size must be cut there, and the input left over is no error.
        for (std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{1001}, std::size_t{2999}}) {
            SCOPED_TRACE(test.name + ", " + std::to_string(size) + " bytes");
            const byte_string expected(test.input.begin(), test.input.begin() + static_cast<long>(size));
            EXPECT_TRUE(decodes_to(decode_legacy_method(test.method, test.stream.data(), test.stream.size(), size, test.flags), expected));
        }
    }
}

TEST(LegacyDecoders, RefuseTruncatedStreams) {
    for (const encoded_case& test : one_stream_per_variant()) {
        // The last cut leaves no input at all. The size is unsigned, so no cut may be longer than
        // the stream. A decoder must give no value here rather than the bytes it got so far.
        for (std::size_t cut : {std::size_t{1}, std::size_t{2}, std::size_t{17}, test.stream.size() / 2, test.stream.size()}) {
            SCOPED_TRACE(test.name + ", " + std::to_string(cut) + " bytes short");
            EXPECT_FALSE(decode_legacy_method(test.method, test.stream.data(), test.stream.size() - cut, test.input.size(), test.flags));
        }
    }
}

// Streams damaged in one known way each.
TEST(LegacyDecoders, RefuseDamagedStreams) {
    struct damaged {
        const char* name;
        int method;
        std::uint16_t flags;
        byte_string (*stream)();
    };
    // In Shrink 256 introduces a command, and only 1 and 2 are known ones. After a single 'a' the
    // next code to be defined is 257, which may already be sent, but 258 may not. The Implode
    // trees miss the 64 lengths, or the 256 for literals, by one, and the zeros after them keep
    // the input from ending there.
    const damaged cases[] = {
        {"shrink: first code not a byte", 1, 0, [] { bit_writer w; w.put(300, 9); w.put('a', 9); return w.bytes; }},
        {"shrink: unknown command", 1, 0, [] { bit_writer w; w.put('a', 9); w.put(256, 9); w.put(3, 9); w.put('b', 9); return w.bytes; }},
        {"shrink: code not yet defined", 1, 0, [] { bit_writer w; w.put('a', 9); w.put(258, 9); w.put('b', 9); return w.bytes; }},
        {"shrink: width past 13 bits", 1, 0, [] {
             bit_writer w;
             w.put('a', 9);
             // Each pair asks for one more bit and is itself written at the old width. The fifth
             // asks for 14 bits, past the limit.
             for (int bits = 9; bits <= 13; ++bits) { w.put(256, bits); w.put(1, bits); }
             w.put('b', 14);
             return w.bytes;
         }},
        {"implode: a tree of too many lengths", 6, 0, [] { byte_string s = packed_tree(std::vector<int>(65, 6)); s.resize(40, 0); return s; }},
        {"implode: a tree of too few lengths", 6, 4, [] { byte_string s = packed_tree(std::vector<int>(255, 8)); s.resize(80, 0); return s; }},
        {"reduce: follower index past the set", 3, 0, [] {
             bit_writer w;
             // Decoding starts as if byte 0 came before, so its set of three is used for the first
             // byte.
             for (int j = 255; j >= 0; --j) w.put(j == 0 ? 3 : 0, 6);
             for (unsigned c : {'a', 'b', 'c'}) w.put(c, 8);
             w.put(0, 1);
             // Three followers need two index bits, which can also hold a 3 that names none of
             // them.
             w.put(3, 2);  // index 3 of a set of 3
             // Gives the decoder more bits to read, so the refusal comes from the index and not
             // from the end of the input.
             w.put(0, 16);
             return w.bytes;
         }},
    };
    for (const damaged& test : cases) {
        SCOPED_TRACE(test.name);
        const byte_string stream = test.stream();
        EXPECT_FALSE(decode_legacy_method(test.method, stream.data(), stream.size(), 10, test.flags));
    }
}

TEST(LegacyDecoders, RefuseRandomDataWithoutCrashing) {
    std::mt19937 random(12345);
    for (int round = 0; round < 300; ++round) {
        // Between 0 and 599 bytes, so empty input occurs as well. The fixed seed makes a failing
        // round repeatable.
        byte_vector junk(random() % 600);
        for (auto& b : junk) b = static_cast<std::uint8_t>(random());
        for (int method = 1; method <= 6; ++method) {
            // The mask keeps bits 2 and 4 of the round, so the flags go through 0, 2, 4 and 6, the
            // four Implode variants.
            std::optional<byte_vector> out = decode_legacy_method(method, junk.data(), junk.size(), 5000, round & 6);
            // Junk may happen to decode. A decoder may then return exactly the size asked for, but
            // never a shorter or longer buffer.
            if (out) {
                EXPECT_EQ(out->size(), 5000u);
            }
        }
    }
    // No input cannot yield 10 bytes, so a null pointer with a length of 0 is refused like any
    // stream that ends early.
    EXPECT_FALSE(unshrink(nullptr, 0, 10).has_value());
    EXPECT_FALSE(decode_legacy_method(9, nullptr, 0, 10, 0).has_value());
}

TEST(Crc32, MatchesTheStandardCheckValue) {
    const std::string text = "123456789";
    // 0xCBF43926 is the published CRC-32 of these nine digits. The size leaves out the terminating
    // zero, which would change the result.
    EXPECT_EQ(crc32_reference(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 0xCBF43926u);
}

}  // namespace
