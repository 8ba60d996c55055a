// Fuzz target: the ZOO reader and its decoders over any bytes. The first
// byte chooses: the reader on the rest, the LZD decoder, or the -lh5-
// decoder.
#include <cstdlib>

#include "lzh_block_decoder.h"
#include "zoo_lzd.h"
#include "zoo_reader.h"

using namespace formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::uint8_t mode = data[0] % 3;
    const std::size_t wanted = 1 + data[1] * 256u + data[2];
    if (mode == 0) {
        const memory_source archive(data + 1, size - 1);
        const bool detected = zoo::is_zoo_archive(archive, formats::archive_search::anywhere);
        const description_lookup got = zoo::read_zoo_description(archive);
        if (!detected && got.status != lookup_status::absent) std::abort();
        if (got.status == lookup_status::found ? got.text.size() > max_description_size : !got.text.empty()) std::abort();
        const bool has_reason = got.status == lookup_status::unreadable || got.status == lookup_status::archive_damaged;
        if (has_reason == got.reason.empty()) std::abort();
    } else if (mode == 1) {
        const codec::decode_result out = zoo::decode_lzd(data + 3, size - 3, wanted);
        if (out.bytes.size() > wanted) std::abort();
    } else {
        const std::optional<byte_vector> out = lzh_blocks::decode(data + 3, size - 3, wanted, lzh_blocks::lh5_format);
        if (out && out->size() != wanted) std::abort();
    }
    return 0;
}
