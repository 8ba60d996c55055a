// Fuzz target: the ARJ reader and its decoders over any bytes. The first
// byte chooses: the reader on the rest as it is, the reader with every basic
// header's CRC made good first (so that mutations reach past the header
// check), or method 1 to 3's or method 4's decoder on the rest.
#include <cstdlib>
#include <vector>

#include "arj_fastest.h"
#include "arj_header.h"
#include "arj_reader.h"
#include "crc.h"
#include "lzh_block_decoder.h"

using namespace formats;

namespace {

// Writes the right CRC after each header id that has a sound size before it.
void reseal_headers(std::vector<std::uint8_t>& bytes) {
    std::size_t at = 0;
    while (at + arj::format::header_prefix::size <= bytes.size()) {
        const std::size_t size = bytes[at + 2] | (bytes[at + 3] << 8);
        const std::size_t end = at + arj::format::header_prefix::size + size + arj::format::crc_size;
        if (bytes[at] != arj::format::header_id_first || bytes[at + 1] != arj::format::header_id_second || size == 0 ||
            size > arj::format::max_basic_header_size || end > bytes.size()) {
            ++at;
            continue;
        }
        const std::uint32_t crc = codec::crc32_of(bytes.data() + at + arj::format::header_prefix::size, size);
        for (int i = 0; i < 4; ++i) bytes[end - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
        at = end;
    }
}

void check_reader(const std::uint8_t* data, std::size_t size) {
    const memory_source archive(data, size);
    const bool detected = arj::is_arj_archive(archive, formats::archive_search::anywhere);
    const description_lookup got = arj::read_arj_description(archive);
    if (!detected && got.status != lookup_status::absent) std::abort();
    if (got.status == lookup_status::found ? got.text.size() > max_description_size : !got.text.empty()) std::abort();
    const bool has_reason = got.status == lookup_status::unreadable || got.status == lookup_status::archive_damaged;
    if (has_reason == got.reason.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::uint8_t mode = data[0] % 4;
    const std::size_t wanted = 1 + data[1] * 256u + data[2];
    if (mode == 0) {
        check_reader(data + 1, size - 1);
    } else if (mode == 1) {
        std::vector<std::uint8_t> bytes(data + 1, data + size);
        reseal_headers(bytes);
        check_reader(bytes.data(), bytes.size());
    } else {
        const std::optional<byte_vector> out =
            mode == 2 ? lzh_blocks::decode(data + 3, size - 3, wanted, lzh_blocks::block_format{26624, 17, 5})
                      : arj::decode_fastest(data + 3, size - 3, wanted);
        if (out && out->size() != wanted) std::abort();
    }
    return 0;
}
