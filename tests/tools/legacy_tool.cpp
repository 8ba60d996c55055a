// Test driver for the early PKZIP methods, for the end-to-end tests:
//   legacy_tool encode VARIANT INPUT OUTPUT   prints "METHOD FLAGS" and, for Shrink, what the stream holds
//   legacy_tool zip METHOD FLAGS COMPRESSED ORIGINAL ARCHIVE   one member named DATA
//   legacy_tool decode METHOD FLAGS SIZE COMPRESSED OUTPUT     by our decoders
// VARIANT: shrink, shrink-clear-N, shrink-adopting[-clear-N], implode-4k, implode-8k, implode-4k-literals,
// implode-8k-literals, reduce-1 to reduce-4.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "crc32_reference.h"
#include "legacy/legacy_methods.h"
#include "legacy_encoders.h"

using zip::legacy::decode_legacy_method;

namespace {

std::optional<byte_string> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return byte_string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_file(const char* path, const byte_string& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

struct encoded {
    int method = 0;
    std::uint16_t flags = 0;
    byte_string data;
};

bool starts_with(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

std::optional<encoded> encode(const std::string& variant, const byte_string& input) {
    if (starts_with(variant, "shrink")) {
        std::string rest = variant.substr(6);
        shrink_options options;
        options.send_adopted_orphans = starts_with(rest, "-adopting");
        if (options.send_adopted_orphans) rest = rest.substr(9);
        if (starts_with(rest, "-clear-")) options.clear_every = static_cast<unsigned>(std::atoi(rest.c_str() + 7));
        else if (!rest.empty()) return std::nullopt;
        shrink_stats stats;
        encoded result{1, 0, shrink(input, options, &stats)};
        std::printf("1 0 partial_clears=%u reused_codes=%u unknown_codes=%u orphans=%u adopted_sent=%u"
                    " bounded_clear_differs=%u widest=%u\n",
                    stats.partial_clears, stats.reused_codes, stats.unknown_codes, stats.orphans, stats.adopted_sent,
                    stats.bounded_clear_differs, stats.widest);
        return result;
    }
    if (starts_with(variant, "implode-")) {
        implode_options options;
        options.big_window = starts_with(variant, "implode-8k");
        options.literal_tree = variant.size() > 10 && variant.substr(10) == "-literals";
        encoded result{6, implode_flags(options), implode(input, options)};
        std::printf("6 %u\n", result.flags);
        return result;
    }
    if (starts_with(variant, "reduce-") && variant.size() == 8 && variant[7] >= '1' && variant[7] <= '4') {
        const int factor = variant[7] - '0';
        encoded result{1 + factor, 0, reduce(input, {factor})};
        std::printf("%d 0\n", result.method);
        return result;
    }
    return std::nullopt;
}

void put16(byte_string& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(byte_string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A one-member archive as PKZIP 1.x wrote it: version 1.0, a fixed DOS date.
byte_string one_member_zip(int method, unsigned flags, const byte_string& compressed, const byte_string& original) {
    const std::string name = "DATA";
    const std::uint32_t crc = crc32_reference(original.data(), original.size());
    auto common_fields = [&](byte_string& out) {
        put16(out, 10);  // version needed: 1.0
        put16(out, flags);
        put16(out, static_cast<unsigned>(method));
        put16(out, 12u << 11);                   // 12:00:00
        put16(out, (14u << 9) | (5u << 5) | 6);  // 1994-05-06
        put32(out, crc);
        put32(out, static_cast<std::uint32_t>(compressed.size()));
        put32(out, static_cast<std::uint32_t>(original.size()));
        put16(out, static_cast<unsigned>(name.size()));
        put16(out, 0);  // extra field
    };
    byte_string zip;
    put32(zip, 0x04034B50);
    common_fields(zip);
    zip.insert(zip.end(), name.begin(), name.end());
    zip.insert(zip.end(), compressed.begin(), compressed.end());
    const std::size_t directory = zip.size();
    put32(zip, 0x02014B50);
    put16(zip, 10);  // made by: MS-DOS, 1.0
    common_fields(zip);
    put16(zip, 0);  // comment
    put16(zip, 0);  // disk
    put16(zip, 0);  // internal attributes
    put32(zip, 0);  // external attributes
    put32(zip, 0);  // local header offset
    zip.insert(zip.end(), name.begin(), name.end());
    const std::size_t directory_size = zip.size() - directory;
    put32(zip, 0x06054B50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 1);
    put16(zip, 1);
    put32(zip, static_cast<std::uint32_t>(directory_size));
    put32(zip, static_cast<std::uint32_t>(directory));
    put16(zip, 0);
    return zip;
}

int usage() {
    std::fprintf(stderr, "usage: legacy_tool encode VARIANT INPUT OUTPUT | zip METHOD FLAGS COMPRESSED ORIGINAL ARCHIVE"
                         " | decode METHOD FLAGS SIZE COMPRESSED OUTPUT\n");
    return 2;
}

int run_encode(char** argv) {
    std::optional<byte_string> input = read_file(argv[3]);
    if (!input) return usage();
    std::optional<encoded> result = encode(argv[2], *input);
    if (!result) return usage();
    return write_file(argv[4], result->data) ? 0 : 1;
}

int run_zip(char** argv) {
    std::optional<byte_string> compressed = read_file(argv[4]);
    std::optional<byte_string> original = read_file(argv[5]);
    if (!compressed || !original) return usage();
    const byte_string zip = one_member_zip(std::atoi(argv[2]), static_cast<unsigned>(std::atoi(argv[3])), *compressed, *original);
    return write_file(argv[6], zip) ? 0 : 1;
}

int run_decode(char** argv) {
    std::optional<byte_string> compressed = read_file(argv[5]);
    if (!compressed) return usage();
    std::optional<byte_vector> out =
        decode_legacy_method(std::atoi(argv[2]), compressed->data(), compressed->size(),
                             static_cast<std::size_t>(std::strtoull(argv[4], nullptr, 10)),
                             static_cast<std::uint16_t>(std::atoi(argv[3])));
    if (!out) {
        std::fprintf(stderr, "damaged\n");
        return 1;
    }
    return write_file(argv[6], *out) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "encode" && argc == 5) return run_encode(argv);
    if (command == "zip" && argc == 7) return run_zip(argv);
    if (command == "decode" && argc == 7) return run_decode(argv);
    return usage();
}
