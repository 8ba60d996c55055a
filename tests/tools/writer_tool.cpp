// Test driver: writes an archive of a format that no maker here writes, with
// the test-only writers, for the end-to-end tests.
//   writer_tool rar4|rar5|zoo OUT [--no-end-block] [--encrypted|--lzd] NAME FILE ...
// --no-end-block leaves the RAR archive without its end block, as RAR 1.5-2.x
// wrote them; --encrypted marks the next RAR member encrypted (its data stays
// plain); --lzd packs the next ZOO member with LZD (else it is stored).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "rar_writer.h"
#include "zoo_writer.h"

namespace {

bool read_whole(const char* path, std::vector<std::uint8_t>& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

int usage() {
    std::fprintf(stderr, "usage: writer_tool rar4|rar5|zoo OUT [--no-end-block] [--encrypted|--lzd] NAME FILE ...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string format = argv[1];
    if (format != "rar4" && format != "rar5" && format != "zoo") return usage();
    rar_test_archive rar;
    rar.rar5 = format == "rar5";
    std::vector<zoo_member> zoo;
    int first = 3;
    if (argc > first && std::strcmp(argv[first], "--no-end-block") == 0) {
        rar.end_block = false;
        ++first;
    }
    for (int i = first; i < argc;) {
        const std::string flag = argv[i];
        const bool marked = flag == "--encrypted" || flag == "--lzd";
        if (marked) ++i;
        if (i + 1 >= argc) return usage();
        std::vector<std::uint8_t> data;
        if (!read_whole(argv[i + 1], data)) {
            std::fprintf(stderr, "writer_tool: cannot read %s\n", argv[i + 1]);
            return 1;
        }
        if (format == "zoo") {
            zoo.push_back(marked ? lzd_zoo_member(argv[i], data) : stored_zoo_member(argv[i], data));
        } else {
            rar_test_member member;
            member.name = argv[i];
            member.data = std::move(data);
            member.encrypted = marked;
            rar.members.push_back(std::move(member));
        }
        i += 2;
    }
    const std::vector<std::uint8_t> bytes = format == "zoo" ? write_zoo_archive(zoo) : write_rar(rar);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
}
