// Member decoders over zlib, libbz2, liblzma and our own early PKZIP methods.
#include "member_decoder.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "byte_order.h"
#include "crc.h"

namespace zip {

namespace {

constexpr std::uint16_t stored = 0;
constexpr std::uint16_t deflated = 8;
constexpr std::uint16_t bzip2 = 12;
constexpr std::uint16_t lzma = 14;
constexpr std::uint16_t flag_encrypted = 0x0001;
constexpr std::uint16_t flag_strong_encryption = 0x0040;
constexpr std::uint16_t aes_encrypted = 99;
constexpr int lzma_properties_size = 5;
constexpr unsigned chunk_limit = UINT_MAX;  // what one call of a library takes or gives

bool inflate_raw(const std::uint8_t* data, std::size_t length, byte_vector& out) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(std::min<std::size_t>(length, chunk_limit));
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    int status = Z_OK;
    while (stream.avail_out > 0 && status == Z_OK) status = inflate(&stream, Z_NO_FLUSH);
    const bool whole = stream.avail_out == 0 && (status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR);
    inflateEnd(&stream);
    return whole;
}

bool bunzip(const std::uint8_t* data, std::size_t length, byte_vector& out) {
    bz_stream stream{};
    if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) return false;
    stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(data));
    stream.avail_in = static_cast<unsigned>(std::min<std::size_t>(length, chunk_limit));
    stream.next_out = reinterpret_cast<char*>(out.data());
    stream.avail_out = static_cast<unsigned>(out.size());
    int status = BZ_OK;
    while (stream.avail_out > 0 && status == BZ_OK) {
        const unsigned before = stream.avail_in;
        const unsigned room = stream.avail_out;
        status = BZ2_bzDecompress(&stream);
        if (status == BZ_OK && stream.avail_in == before && stream.avail_out == room) break;  // no more to read
    }
    const bool whole = stream.avail_out == 0 && (status == BZ_OK || status == BZ_STREAM_END);
    BZ2_bzDecompressEnd(&stream);
    return whole;
}

// ZIP's LZMA form: a 2-byte version, a 2-byte length of the properties, the 5
// property bytes, then a raw LZMA1 stream, with or without an end marker.
bool unlzma(const std::uint8_t* data, std::size_t length, byte_vector& out) {
    if (length < 9 || codec::le16(data + 2) != lzma_properties_size) return false;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], nullptr, data + 4, lzma_properties_size) != LZMA_OK) return false;
    // The decoder never looks further back than what it has given, so a
    // dictionary the size of the output is enough, whatever the header asks for.
    auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
    options->dict_size = std::clamp<std::uint32_t>(static_cast<std::uint32_t>(std::min<std::size_t>(out.size(),
                                                                                                    UINT32_MAX)),
                                                   LZMA_DICT_SIZE_MIN, options->dict_size);
    lzma_stream stream = LZMA_STREAM_INIT;
    lzma_ret status = lzma_raw_decoder(&stream, filters);
    std::free(options);
    if (status != LZMA_OK) return false;
    stream.next_in = data + 9;
    stream.avail_in = length - 9;
    stream.next_out = out.data();
    stream.avail_out = out.size();
    while (stream.avail_out > 0 && status == LZMA_OK) {
        const std::size_t before = stream.avail_in + stream.avail_out;
        status = lzma_code(&stream, LZMA_FINISH);
        if (status == LZMA_OK && stream.avail_in + stream.avail_out == before) break;  // no progress
    }
    const bool whole = stream.avail_out == 0 && (status == LZMA_OK || status == LZMA_STREAM_END);
    lzma_end(&stream);
    return whole;
}

}  // namespace

codec::decode_status check_coding(std::uint16_t method, std::uint16_t flags) {
    if ((flags & (flag_encrypted | flag_strong_encryption)) != 0 || method == aes_encrypted) {
        return codec::decode_status::encrypted;
    }
    if (method == stored || method == deflated || method == bzip2 || method == lzma || (method >= 1 && method <= 6)) {
        return codec::decode_status::ok;
    }
    return codec::decode_status::unsupported_method;
}

codec::decode_result decode_member(const member_coding& coding, const std::uint8_t* data, std::size_t length) {
    codec::decode_result result;
    result.status = check_coding(coding.method, coding.flags);
    if (result.status != codec::decode_status::ok) return result;
    bool whole = false;
    if (coding.method == stored) {
        whole = length == coding.size;
        if (whole) result.bytes.assign(data, data + length);
    } else if (coding.method >= 1 && coding.method <= 6) {
        std::optional<byte_vector> out = legacy::decode_legacy_method(coding.method, data, length, coding.size, coding.flags);
        whole = out.has_value();
        if (whole) result.bytes = std::move(*out);
    } else {
        result.bytes.resize(coding.size);
        if (coding.size == 0) whole = true;
        else if (coding.method == deflated) whole = inflate_raw(data, length, result.bytes);
        else if (coding.method == bzip2) whole = bunzip(data, length, result.bytes);
        else whole = unlzma(data, length, result.bytes);
    }
    if (!whole) {
        result.bytes.clear();
        result.status = codec::decode_status::damaged;
    } else if (codec::crc32_of(result.bytes.data(), result.bytes.size()) != coding.crc32) {
        result.bytes.clear();
        result.status = codec::decode_status::bad_check;
    }
    return result;
}

std::string method_name(std::uint16_t method) {
    static const struct {
        std::uint16_t method;
        const char* name;
    } names[] = {{0, "stored"},    {1, "Shrink"},        {2, "Reduce"},       {3, "Reduce"},
                 {4, "Reduce"},    {5, "Reduce"},        {6, "Implode"},      {7, "Tokenize"},
                 {8, "Deflate"},   {9, "Deflate64"},     {10, "PKWARE DCL Implode"}, {12, "bzip2"},
                 {14, "LZMA"},     {16, "IBM z/OS CMPSC"}, {18, "IBM TERSE"}, {19, "IBM LZ77"},
                 {20, "Zstandard"}, {93, "Zstandard"},   {94, "MP3"},         {95, "XZ"},
                 {96, "JPEG"},     {97, "WavPack"},      {98, "PPMd"},        {99, "AES"}};
    for (const auto& entry : names) {
        if (entry.method == method) return std::to_string(method) + " (" + entry.name + ")";
    }
    return std::to_string(method);
}

}  // namespace zip
