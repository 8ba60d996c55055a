// The ARC reader on hostile archives: headers that lie about sizes (a
// stored member of 256 MiB claiming 100 bytes), a bomb in each method, an
// archive cut at every twentieth of its length, codes out of range and
// looping trees, and member lists that break before their end.
#include "arc_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "arc_test_support.h"
#include "arc_test_writers.h"

namespace {

using namespace arc;
using namespace arc_test;

// Feeds the reader archives with false sizes, oversized output, broken streams and broken member
// chains, and compares the result as one string made from status and reason. The expected strings
// separate three failures: a member too large, a member whose data is bad, and an archive whose
// chain of headers breaks before the description is reached. Inputs are mostly built by the test
// writers, with single header fields overwritten afterwards; one source generates its bytes on
// demand so that a huge member costs no memory. Reasons are in French and in a DOS code page,
// where 0x82 is an accented e.
description_lookup read_bytes(const byte_vector& archive) { return arc::read_arc_description(memory_source(archive)); }

// Folds the reason in for the two failing statuses, so that one comparison checks both and a
// failed test prints both. The final "?" is reached by a value outside the four enumerators.
std::string outcome(const description_lookup& lookup) {
    switch (lookup.status) {
    case lookup_status::found: return "found";
    case lookup_status::absent: return "absent";
    case lookup_status::unreadable: return "unreadable: " + lookup.reason;
    case lookup_status::archive_damaged: return "archive damaged: " + lookup.reason;
    }
    return "?";
}

byte_vector text_bytes(std::size_t size) {
    std::string text;
    while (text.size() < size) text += "A description line of an upload\r\n";
    // The loop overshoots by up to a line, which is cut off here: for 100 bytes, four lines of 33
    // make 132 and the last 32 go. The text may therefore end in the middle of a line.
    text.resize(size);
    return bytes_of(text);
}

// --- Sizes that lie.

// A header, then `data_size` bytes of 'A' made up as they are read (none
// held in memory), then the end marker; counts the bytes read.
class made_up_source : public byte_source {
public:
    made_up_source(byte_vector header, std::uint64_t data_size) : header_(std::move(header)), data_size_(data_size) {}
    std::uint64_t size() const override { return header_.size() + data_size_ + end_marker.size(); }
    bool read_at(std::uint64_t offset, void* data, std::size_t length) const override {
        // The offset is checked first so that the subtraction cannot wrap below zero; comparing
        // with what remains also avoids an overflow in offset + length.
        if (offset > size() || length > size() - offset) return false;
        // Refused reads are not counted. The counter is mutable because reading is const in the
        // interface.
        bytes_read_ += length;
        auto* out = static_cast<std::uint8_t*>(data);
        for (std::size_t i = 0; i < length; ++i) out[i] = byte_at(offset + i);
        return true;
    }
    std::uint64_t bytes_read() const { return bytes_read_; }

private:
    // Maps a position to the header, the run of 'A' or the end marker, making it relative to the
    // next part at each step. With a 29-byte header, position 29 becomes 0 and gives 'A'. The
    // position must be below size(), which read_at ensures; past that, the index into the end
    // marker would be out of range.
    std::uint8_t byte_at(std::uint64_t at) const {
        if (at < header_.size()) return header_[at];
        at -= header_.size();
        if (at < data_size_) return 'A';
        return end_marker[at - data_size_];
    }
    byte_vector header_;
    std::uint64_t data_size_;
    mutable std::uint64_t bytes_read_ = 0;
};

TEST(lying_sizes, a_stored_member_of_256_mib_claiming_100_bytes) {
    header_fields fields;
    // 268,435,456 bytes, which still fits the 32-bit field. No name is set here, so the default
    // one has to be the description's, or the lookup would be absent.
    fields.stored_size = 256u << 20;
    fields.original_size = 100;
    made_up_source archive(header_bytes(fields), fields.stored_size);
    ASSERT_TRUE(arc::is_arc_archive(archive, formats::archive_search::anywhere));
    description_lookup lookup = arc::read_arc_description(archive);
    EXPECT_EQ(lookup.status, lookup_status::unreadable);
    EXPECT_EQ(lookup.reason, "trop grand");
    // Detection and lookup share this source, so the limit covers both: the refusal has to come
    // from the sizes in the header, not from reading the data.
    EXPECT_LT(archive.bytes_read(), 1000u);
}

TEST(lying_sizes, a_stored_member_of_exactly_the_largest_size_is_read) {
    header_fields fields;
    // The bound is inclusive: a member of exactly this size is read in full.
    fields.stored_size = fields.original_size = static_cast<std::uint32_t>(max_description_size);
    // The CRC has to be right, since a wrong one would make the member unreadable and hide what is
    // being tested. The temporary vector lives until the end of the statement, so its pointer is
    // valid during the call.
    fields.crc = codec::crc16_of(byte_vector(max_description_size, 'A').data(), max_description_size);
    made_up_source archive(header_bytes(fields), fields.stored_size);
    description_lookup lookup = arc::read_arc_description(archive);
    EXPECT_EQ(lookup.status, lookup_status::found) << lookup.reason;
    EXPECT_EQ(lookup.text.size(), max_description_size);
}

TEST(lying_sizes, a_small_member_claiming_a_huge_size) {
    const byte_vector text = text_bytes(100);
    for (int method : {2, 3, 8}) {
        byte_vector member = member_bytes(method, "FILE_ID.DIZ", method == 3 ? rle90_pack(text) : text, text);
        // Overwrites the original size at byte 25, leaving the stored size true. Method 8 gets
        // plain text rather than an LZW stream and is still expected to be too large, not damaged,
        // so the claimed size has to be judged before the data.
        set_field(member, 25, 0xFFFFFFF0u);
        description_lookup lookup = read_bytes(joined({member, end_marker}));
        EXPECT_EQ(outcome(lookup), "unreadable: trop grand") << "method " << method;
    }
}

// --- A bomb in each method: a few kilobytes that decode to megabytes.

struct bomb_case {
    int method;
    byte_vector data;
    std::size_t true_size;       // what the data decodes to
    const char* claiming_small;  // the outcome when the header claims 100 bytes
};

std::vector<bomb_case> bombs() {
    std::vector<bomb_case> out;
    byte_vector runs{0};
    // After a literal 0, the pair 0x90, 255 makes a run of 255 in all, 254 more zeros, and the
    // next 0 adds one. Each three bytes thus yield 255: 15,001 bytes decode to 1,275,001.
    for (int i = 0; i < 5000; ++i) runs.insert(runs.end(), {0x90, 255, 0});
    out.push_back({3, runs, 1u + 5000u * 255u, "unreadable: trop grand"});

    std::vector<int> bits{1, 1, 0};
    // In the tree below, 0 is the byte 0x90, 10 is 255, 110 is 'A' and 111 is the end code 256.
    // The stream is one 'A', then 5000 pairs of 0x90 and 255, each adding 254 more; three bits per
    // pair keep it under two kilobytes.
    for (int i = 0; i < 5000; ++i) bits.insert(bits.end(), {0, 1, 0});
    bits.insert(bits.end(), {1, 1, 1});
    const byte_vector squeezed =
        squeezed_stream({{leaf(0x90), 1}, {leaf(255), 2}, {leaf('A'), leaf(256)}}, bits);
    // A squeezed member stops at the size its header gives: 100 bytes of the
    // bomb, whose CRC is not the one claimed.
    out.push_back({4, squeezed, 1u + 5000u * 254u, "unreadable: endommag\x82 (CRC)"});

    // Method 5 takes the zeros as they are, while 6 and 7 take them run-length packed first and
    // differ from each other in the hash, so each stream is built the way its method undoes it.
    const byte_vector zeros(3u << 20, 0);
    out.push_back({5, old_crunch(zeros, old_hash::mid_square), zeros.size(), "unreadable: trop grand"});
    out.push_back({6, old_crunch(rle90_pack(zeros), old_hash::mid_square), zeros.size(), "unreadable: trop grand"});
    out.push_back({7, old_crunch(rle90_pack(zeros), old_hash::product), zeros.size(), "unreadable: trop grand"});

    std::vector<unsigned> codes{'A'};
    // Each code is the very one the decoder is about to define, so it spells the previous string
    // plus its own first byte: 257 is "AA", 258 is "AAA". The strings grow by one byte per code,
    // the fastest growth LZW allows.
    for (unsigned code = 257; code < 4096; ++code) codes.push_back(code);
    // Method 8 data opens with a byte giving the largest code width, here 12; method 9 has no such
    // byte and uses 13 bits.
    byte_vector crunched{12};
    const byte_vector packed = pack_lzw_codes(codes, 12);
    crunched.insert(crunched.end(), packed.begin(), packed.end());
    std::size_t string_bytes = 1;  // code c spells c - 255 bytes
    // From 2 bytes for code 257 to 3840 for code 4095; with the first 'A' that makes 7,374,720
    // bytes from 3840 codes.
    for (unsigned code = 257; code < 4096; ++code) string_bytes += code - 255;
    out.push_back({8, crunched, string_bytes, "unreadable: trop grand"});
    out.push_back({9, pack_lzw_codes(codes, 13), string_bytes, "unreadable: trop grand"});
    return out;
}

TEST(bombs, each_method_stops_at_the_bound) {
    for (const bomb_case& bomb : bombs()) {
        // These two checks guard the test data itself: the input must be small and its output over
        // the bound, or the outcomes below would prove nothing.
        ASSERT_LT(bomb.data.size(), 20000u) << "method " << bomb.method;
        ASSERT_GT(bomb.true_size, max_description_size) << "method " << bomb.method;
        header_fields fields;
        fields.method = bomb.method;
        fields.stored_size = static_cast<std::uint32_t>(bomb.data.size());
        fields.original_size = static_cast<std::uint32_t>(bomb.true_size);
        const byte_vector truthful = joined({header_bytes(fields), bomb.data, end_marker});
        EXPECT_EQ(outcome(read_bytes(truthful)), "unreadable: trop grand") << "method " << bomb.method;
        // The same data under a false small size: the decoder cannot count on the header to warn
        // it, so the outcome depends on how the method finds its end.
        fields.original_size = 100;
        const byte_vector lying = joined({header_bytes(fields), bomb.data, end_marker});
        EXPECT_EQ(outcome(read_bytes(lying)), bomb.claiming_small) << "method " << bomb.method;
    }
}

// --- Streams no writer makes, as the description member.

unsigned unused_old_code() {
    // Old crunch places its strings by hash, so the codes in use are not one unbroken range. A new
    // encoder holds just its starting entries, and the loop takes the lowest code that is not
    // among them.
    const old_crunch_encoder encoder(old_hash::mid_square);
    unsigned code = 0;
    while (encoder.is_used(code)) ++code;
    return code;
}

TEST(hostile_streams, are_damaged) {
    const byte_vector text = text_bytes(50);
    struct stream_case {
        const char* what;
        int method;
        byte_vector data;
    };
    // After 'a' and 'b' the highest code a decoder can accept is 258, so 300 is out of range. In
    // the looping tree, zero bits go from node 0 to node 1 and back without reaching a leaf. Child
    // 3 is named in a tree of one node, and the run of 20 has no earlier byte to repeat.
    const stream_case cases[] = {
        {"an LZW code out of range", 9, pack_lzw_codes({'a', 'b', 300}, 13)},
        {"an LZW first code past the bytes", 8, joined({{12}, pack_lzw_codes({400}, 12)})},
        {"a tree with a loop", 4, squeezed_stream({{1, leaf(256)}, {0, leaf('a')}}, {0, 0, 0, 0, 0, 0, 0, 0})},
        {"a tree node its own child", 4, squeezed_stream({{0, 0}}, {0, 1, 0, 1})},
        {"a tree child out of range", 4, squeezed_stream({{leaf('a'), 3}}, {0, 1})},
        {"a run before any byte", 3, {0x90, 20, 'a'}},
        {"an old crunch first code not a byte", 5, old_crunch_encoder::pack({unused_old_code(), 'a'})},
    };
    for (const stream_case& c : cases) {
        // The size and CRC come from the real text, so the stream is the one thing wrong. The
        // expected reason has no "(CRC)", so the decoder itself must report the damage.
        const byte_vector archive = joined({member_bytes(c.method, "FILE_ID.DIZ", c.data, text), end_marker});
        EXPECT_EQ(outcome(read_bytes(archive)), "unreadable: endommag\x82") << c.what;
    }
}

// --- An archive cut at every twentieth of its length.

struct cut_archive {
    std::string what;
    byte_vector archive;
    byte_vector description;
};

std::vector<cut_archive> archives_to_cut() {
    const byte_vector description = text_bytes(3000);
    const byte_vector before = random_bytes(2000, 41), after = text_bytes(5000);
    // Puts the description between two other members, so that the cuts fall before, inside and
    // after it.
    auto around = [&](int method, const byte_vector& data) {
        return joined({member_bytes(2, "BEFORE.BIN", before, before), member_bytes(method, "FILE_ID.DIZ", data, description),
                       member_bytes(3, "AFTER.TXT", rle90_pack(after), after), end_marker});
    };
    std::vector<cut_archive> out{
        {"stored", around(2, description), description},
        {"old stored", around(1, description), description},
        {"packed", around(3, rle90_pack(description)), description},
        {"crunched 5", around(5, old_crunch(description, old_hash::mid_square)), description},
        {"crunched 6", around(6, old_crunch(rle90_pack(description), old_hash::mid_square)), description},
        {"crunched 7", around(7, old_crunch(rle90_pack(description), old_hash::product)), description},
    };
    // Without the arc program the six archives built here are still cut; squeezed, crunched and
    // squashed ones need it.
    if (!tool_installed("arc")) return out;
    const struct {
        const char* what;
        const char* options;
        byte_vector description;
    } made[] = {{"squeezed by arc", "", sixteen_letters(6000, 42)},
                {"crunched by arc", "", text_like(20000, 43)},
                {"squashed by arc", "q", text_like(20000, 44)}};
    for (const auto& m : made) {
        scratch_dir dir;
        std::optional<byte_vector> archive = make_with_arc(
            dir, m.options, {{"AAA.BIN", before}, {"FILE_ID.DIZ", m.description}, {"ZZZ.TXT", after}});
        if (archive) out.push_back({m.what, *archive, m.description});
    }
    return out;
}

TEST(truncation, at_every_twentieth_the_reader_ends) {
    for (const cut_archive& whole : archives_to_cut()) {
        ASSERT_EQ(outcome(read_bytes(whole.archive)), "found") << whole.what;
        const std::optional<walked_member> member = find_member(walk_members(whole.archive), "FILE_ID.DIZ");
        ASSERT_TRUE(member) << whole.what;
        const std::size_t description_end = member->data_offset + member->stored_size;
        for (int twentieth = 0; twentieth < 20; ++twentieth) {
            // Multiplying before dividing keeps the steps even: 10,000 bytes are cut at 0, 500,
            // 1000 and so on up to 9500. The whole archive is not among the cuts.
            const std::size_t cut = whole.archive.size() * static_cast<std::size_t>(twentieth) / 20;
            // Bytes of their own, so that a read past the cut is a read out of bounds.
            const std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[std::max<std::size_t>(cut, 1)]);
            std::copy_n(whole.archive.begin(), cut, bytes.get());
            memory_source cut_source(bytes.get(), cut);
            // The result is ignored, since what matters is that detection ends and stays within
            // the cut bytes.
            arc::is_arc_archive(cut_source, formats::archive_search::anywhere);
            description_lookup lookup = arc::read_arc_description(cut_source);
            const std::string where = whole.what + " cut at " + std::to_string(cut);
            // A cut exactly at the end of the description counts as found: its data is complete,
            // and whatever followed is not needed.
            if (cut >= description_end) {
                EXPECT_EQ(outcome(lookup), "found") << where;
                EXPECT_TRUE(same_bytes(lookup.text, whole.description)) << where;
            } else {
                EXPECT_NE(lookup.status, lookup_status::found) << where;
            }
            // At header_offset itself the file ends where a header could begin, which is absent
            // rather than damaged, so that cut is left out. Past it, a cut in the header breaks
            // the archive, while a cut in the data spoils just the member.
            if (cut > member->header_offset && cut < description_end) {
                EXPECT_EQ(outcome(lookup), cut < member->data_offset ? "archive damaged: tronqu\x82" "e" : "unreadable: endommag\x82")
                    << where;
            }
        }
    }
}

// --- Member lists that break before their end, and entries that are not files.

class member_lists : public ::testing::Test {
protected:
    // Must stay declared before `wanted`: members are initialized in order of declaration, and
    // `wanted` is built from it.
    const byte_vector description = text_bytes(400);
    const byte_vector first = member_bytes(2, "FIRST.TXT", text_bytes(30), text_bytes(30));
    const byte_vector wanted = member_bytes(2, "FILE_ID.DIZ", description, description);
};

TEST_F(member_lists, break_before_the_description) {
    const byte_vector other = member_bytes(2, "OTHER.TXT", text_bytes(60), text_bytes(60));
    byte_vector cut_header = other;
    cut_header.resize(20);
    byte_vector long_data = other;
    // The stored size at byte 15 now claims 5000 bytes, more than the rest of the archive holds,
    // so the next header cannot be reached.
    set_field(long_data, 15, 5000);
    byte_vector spark = other;
    spark[1] = 0x82;
    byte_vector subdirectory_end = {0x1A, 31};
    struct broken {
        const char* what;
        byte_vector archive;
        const char* expected;
    };
    // Each archive opens with a good member, so the break is met while walking on. Where `wanted`
    // follows the break, the reader must not search ahead for it. The two runs of 'x' lie on
    // either side of a 128-byte CP/M record: 100 bytes pass as leftovers, 200 do not. The literals
    // are split before the last "e" because it is a hex digit and would join the \x82 escape.
    const broken cases[] = {
        {"no marker", joined({first, bytes_of("PK\x03\x04 and more"), wanted, end_marker}), "archive damaged: endommag\x82" "e"},
        {"a header cut short", joined({first, cut_header}), "archive damaged: tronqu\x82" "e"},
        {"data past the end", joined({first, long_data, wanted, end_marker}), "archive damaged: tronqu\x82" "e"},
        {"a Spark header", joined({first, spark, wanted, end_marker}), "archive damaged: endommag\x82" "e"},
        {"the end of a subdirectory at the root", joined({first, subdirectory_end, wanted, end_marker}),
         "archive damaged: endommag\x82" "e"},
        {"a marker and the method cut off", joined({first, {0x1A, 2}}), "archive damaged: tronqu\x82" "e"},
        // Without the end marker, a byte of record padding is the end.
        {"one byte of 0x1A where a header goes", joined({first, {0x1A}}), "absent"},
        {"what a CP/M record kept past the end", joined({first, bytes_of(std::string(100, 'x'))}), "absent"},
        {"more than a record of other bytes where a header goes", joined({first, bytes_of(std::string(200, 'x'))}),
         "archive damaged: endommag\x82" "e"},
        {"the end of the file where a header goes", first, "absent"},
        {"the end marker", joined({first, end_marker, wanted}), "absent"},
    };
    for (const broken& c : cases) EXPECT_EQ(outcome(read_bytes(c.archive)), c.expected) << c.what;
}

TEST_F(member_lists, a_break_after_the_description_is_not_seen) {
    // The walk may stop at the description, so the garbage behind it, or a missing end marker,
    // does not change the outcome.
    EXPECT_EQ(outcome(read_bytes(joined({first, wanted, bytes_of("garbage")}))), "found");
    EXPECT_EQ(outcome(read_bytes(joined({wanted, first}))), "found");
}

TEST_F(member_lists, cpm_padding_after_the_end) {
    const byte_vector padded = joined({first, wanted, end_marker, byte_vector(300, 0x1A)});
    description_lookup lookup = read_bytes(padded);
    EXPECT_EQ(outcome(lookup), "found");
    EXPECT_TRUE(same_bytes(lookup.text, description));
}

// ARC 6 information entries and subdirectories named FILE_ID.DIZ are not
// the description; nor is a FILE_ID.DIZ inside a subdirectory.
TEST_F(member_lists, entries_that_are_not_files_at_the_root) {
    const byte_vector comment = member_bytes(20, "FILE_ID.DIZ", text_bytes(40), text_bytes(40));
    // A subdirectory's data is itself a list of members, closed by 0x1A and 31. The reader has to
    // pass over it by its stored size; stepping inside would meet the nested FILE_ID.DIZ.
    const byte_vector nested = joined({member_bytes(2, "FILE_ID.DIZ", text_bytes(77), text_bytes(77)), {0x1A, 31}});
    const byte_vector subdirectory = member_bytes(30, "DOCS", nested, nested);
    const byte_vector subdirectory_named = member_bytes(30, "FILE_ID.DIZ", nested, nested);
    EXPECT_EQ(outcome(read_bytes(joined({first, comment, subdirectory, subdirectory_named, end_marker}))), "absent");
    // The decoys hold 40 and 77 bytes and the real description 400, so comparing the bytes shows
    // which one was taken.
    description_lookup lookup = read_bytes(joined({comment, subdirectory, subdirectory_named, wanted, end_marker}));
    EXPECT_EQ(outcome(lookup), "found");
    EXPECT_TRUE(same_bytes(lookup.text, description));
}

}  // namespace
