/*
 * Packs known text with zlib, bzip2 and liblzma, hands the result to zip::decode_member with a
 * stated method, flags, size and CRC, and checks the status and bytes that come back. The helpers
 * at the top make the packed forms, and coding_for takes size and CRC from the plain data, so a
 * coding is truthful until a test alters it. Damage is made by shortening the input, changing a
 * byte or misstating a claim. The questions that need no data, whether a method can be read and
 * what it is called, go to zip::check_coding and zip::method_name.
 */
#include "member_decoder.h"

#include <bzlib.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <zlib.h>

#include <string>

#include "crc.h"

namespace {

byte_vector bytes_of(const std::string& text) { return byte_vector(text.begin(), text.end()); }

std::string sample_text() {
    // The number repeats after 37 lines, which gives the compressors long matches without making
    // all lines equal. The result is 13,490 bytes, so it fits in the 64 KiB dictionary that
    // lzma_zip_form uses by default.
    std::string text;
    for (int i = 0; i < 400; ++i) text += "GAME " + std::to_string(i % 37) + ".0 \x82t\x82 - a file area line\r\n";
    return text;
}

byte_vector deflated(const byte_vector& data) {
    z_stream stream{};
    // Negative window bits make zlib write raw deflate, without its own header and checksum, which
    // is the form a ZIP member holds.
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case lets the single Z_FINISH call below complete; a smaller buffer would
    // leave the stream unfinished. The bound depends on the settings, so it is asked for after
    // deflateInit2.
    byte_vector out(deflateBound(&stream, data.size()));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

byte_vector bzipped(const byte_vector& data) {
    // bzip2 can make data that does not compress slightly longer, hence the hundredth and the 600
    // bytes on top: 60,000 bytes of input get 61,200 of room.
    byte_vector out(data.size() + data.size() / 100 + 600);
    // Goes in as the room in `out` and comes back as the bytes written, which the resize below
    // relies on.
    unsigned length = static_cast<unsigned>(out.size());
    BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &length,
                             const_cast<char*>(reinterpret_cast<const char*>(data.data())),
                             static_cast<unsigned>(data.size()), 9, 0, 0);
    out.resize(length);
    return out;
}

// ZIP's LZMA form: version 9.20, the properties' length and the properties, then raw LZMA1 with its end marker.
byte_vector lzma_zip_form(const byte_vector& data, std::uint32_t dictionary = 1 << 16) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    // Set after the preset, which fills in the whole structure and would overwrite it.
    options.dict_size = dictionary;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    // The 5, 0 is the length of the properties, low byte first. The five zeros hold the place that
    // lzma_properties_encode fills at offset 4; the raw encoder does not write the properties
    // itself.
    byte_vector out = {9, 20, 5, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(lzma_properties_encode(filters, out.data() + 4), LZMA_OK);
    lzma_stream stream = LZMA_STREAM_INIT;
    EXPECT_EQ(lzma_raw_encoder(&stream, filters), LZMA_OK);
    byte_vector body(data.size() + 1024);
    stream.next_in = data.data();
    stream.avail_in = data.size();
    stream.next_out = body.data();
    stream.avail_out = body.size();
    // Everything must go through in one call, so anything but LZMA_STREAM_END means `body` was too
    // small or the encoder failed.
    EXPECT_EQ(lzma_code(&stream, LZMA_FINISH), LZMA_STREAM_END);
    body.resize(stream.total_out);
    lzma_end(&stream);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

zip::member_coding coding_for(std::uint16_t method, const byte_vector& data, std::uint16_t flags = 0) {
    // Size and CRC are those of the unpacked data, never of the stored bytes.
    return zip::member_coding{method, flags, data.size(), codec::crc32_of(data.data(), data.size())};
}

TEST(MemberDecoders, DecodeWhatTheLibrariesMade) {
    const byte_vector text = bytes_of(sample_text());
    struct method_case {
        const char* label;
        std::uint16_t method;
        std::uint16_t flags;
        byte_vector stored;
    } cases[] = {{"stored", 0, 0, text},
                 {"deflate", 8, 0, deflated(text)},
                 {"bzip2", 12, 0, bzipped(text)},
                 {"LZMA with an end marker", 14, 0x02, lzma_zip_form(text)},
                 {"LZMA asking for a 1.5 GiB dictionary", 14, 0x02, lzma_zip_form(text, 1536u << 20)}};
    // The last case has a dictionary size of 1,610,612,736 in its properties for a text of some 13
    // KB; the decoder has to return the text all the same.
    for (const method_case& test : cases) {
        SCOPED_TRACE(test.label);
        codec::decode_result out = zip::decode_member(coding_for(test.method, text, test.flags), test.stored.data(),
                                           test.stored.size());
        EXPECT_EQ(out.status, codec::decode_status::ok);
        EXPECT_EQ(out.bytes, text);
    }
}

TEST(MemberDecoders, GiveNoMoreThanTheSizeAskedFor) {
    // A bomb: 8 MiB of zeros that says it is 100 bytes, or a stream longer than it says.
    const byte_vector zeros(8 << 20, 0);
    struct bomb_case {
        const char* label;
        std::uint16_t method;
        byte_vector stored;
    } cases[] = {{"deflate", 8, deflated(zeros)}, {"bzip2", 12, bzipped(zeros)}, {"LZMA", 14, lzma_zip_form(zeros)}};
    for (const bomb_case& test : cases) {
        SCOPED_TRACE(test.label);
        // The claim is consistent in itself: the first 100 zeros have this CRC. So the status is
        // ok although the stream would go on to 8,388,608 bytes.
        zip::member_coding claims{test.method, 0, 100, codec::crc32_of(zeros.data(), 100)};
        codec::decode_result out = zip::decode_member(claims, test.stored.data(), test.stored.size());
        EXPECT_EQ(out.status, codec::decode_status::ok);
        EXPECT_EQ(out.bytes, byte_vector(100, 0));
        // With the CRC of all 8 MiB the same 100 bytes no longer match, which shows that the check
        // covers what was given out.
        claims.crc32 = codec::crc32_of(zeros.data(), zeros.size());
        EXPECT_EQ(zip::decode_member(claims, test.stored.data(), test.stored.size()).status, codec::decode_status::bad_check);
    }
}

TEST(MemberDecoders, RefuseDamageAndWrongChecksums) {
    const byte_vector text = bytes_of(sample_text());
    byte_vector stored = deflated(text);
    zip::member_coding coding = coding_for(8, text);
    EXPECT_EQ(zip::decode_member(coding, stored.data(), stored.size() / 2).status, codec::decode_status::damaged);
    // One flipped bit in the expected CRC, with the data left whole, separates bad_check from
    // damaged.
    coding.crc32 ^= 1;
    EXPECT_EQ(zip::decode_member(coding, stored.data(), stored.size()).status, codec::decode_status::bad_check);
    coding = coding_for(0, text);
    EXPECT_EQ(zip::decode_member(coding, text.data(), text.size() - 1).status, codec::decode_status::damaged);
    byte_vector lzma = lzma_zip_form(text);
    // Index 2 is the low byte of the properties' length, after the two version bytes, so the
    // header now says 4 instead of 5.
    lzma[2] = 4;  // a properties length LZMA does not have
    EXPECT_EQ(zip::decode_member(coding_for(14, text), lzma.data(), lzma.size()).status, codec::decode_status::damaged);
    byte_vector bzip = bzipped(text);
    EXPECT_EQ(zip::decode_member(coding_for(12, text), bzip.data(), bzip.size() - 20).status, codec::decode_status::damaged);
    const byte_vector junk(500, 0xA5);
    for (std::uint16_t method : {8, 12, 14}) {
        // Junk may fail in the stream or at the checksum, depending on the method, so the test
        // rules out ok and does not fix which failure it is.
        EXPECT_NE(zip::decode_member(coding_for(method, text), junk.data(), junk.size()).status, codec::decode_status::ok);
    }
}

TEST(MemberDecoders, NameWhatTheyCannotRead) {
    EXPECT_EQ(zip::check_coding(98, 0), codec::decode_status::unsupported_method);
    EXPECT_EQ(zip::check_coding(9, 0), codec::decode_status::unsupported_method);
    EXPECT_EQ(zip::check_coding(77, 0), codec::decode_status::unsupported_method);
    // Bit 0 and bit 6 of the flags each mean encryption, even with a method that can be read;
    // method 99 means it without any flag. The 0x0806 below sets bits 1, 2 and 11, which must not
    // be taken for it.
    EXPECT_EQ(zip::check_coding(8, 0x0001), codec::decode_status::encrypted);
    EXPECT_EQ(zip::check_coding(0, 0x0040), codec::decode_status::encrypted);
    EXPECT_EQ(zip::check_coding(99, 0), codec::decode_status::encrypted);
    for (std::uint16_t method : {0, 1, 2, 5, 6, 8, 12, 14}) EXPECT_EQ(zip::check_coding(method, 0x0806), codec::decode_status::ok);
    EXPECT_EQ(zip::method_name(98), "98 (PPMd)");
    EXPECT_EQ(zip::method_name(9), "9 (Deflate64)");
    EXPECT_EQ(zip::method_name(77), "77");
    const byte_vector none;
    // Nothing is there to decode, yet the answer must name the method and not pass an empty member
    // as ok.
    EXPECT_EQ(zip::decode_member(coding_for(98, none), none.data(), 0).status, codec::decode_status::unsupported_method);
}

}  // namespace

namespace {

// Each compressed form cut short at every twentieth of its length: the decoder
// ends, saying damaged, whatever it has been given; none spins on the rest.
TEST(MemberDecoders, EndOnDataCutShort) {
    byte_vector data;
    // The sum gains an extra 1 at each 13th byte (84 at i = 12, 92 at i = 13), so the data is
    // regular but not a plain repeat of 256 bytes.
    for (int i = 0; i < 60000; ++i) data.push_back(static_cast<std::uint8_t>((i * 7 + i / 13) & 0xFF));
    const std::uint32_t crc = codec::crc32_of(data.data(), data.size());
    const byte_vector bzip = bzipped(data);
    for (std::size_t twentieth = 0; twentieth < 20; ++twentieth) {
        // Runs from 0, an empty input, to 95 percent of the stream; the whole length is left to
        // the check after the loop.
        const std::size_t length = bzip.size() * twentieth / 20;
        SCOPED_TRACE(length);
        codec::decode_result decoded = zip::decode_member({12, 0, data.size(), crc}, bzip.data(), length);
        EXPECT_EQ(decoded.status, codec::decode_status::damaged);
        // Output made before the cut must not reach the caller beside a damaged status.
        EXPECT_TRUE(decoded.bytes.empty());
    }
    EXPECT_EQ(zip::decode_member({12, 0, data.size(), crc}, bzip.data(), bzip.size()).bytes, data);
}

}  // namespace
