// The floor for the list builders: reads each archive's structure with our own
// ZIP reader and decodes its FILE_ID.DIZ into memory, and nothing else (no
// working file, no output). Prints how many it read.
#include <cstdio>

#include "member_decoder.h"
#include "description_member.h"
#include "zip_reader.h"

int main(int argc, char** argv) {
    int found = 0;
    for (int i = 1; i < argc; ++i) {
        input_file file;
        if (file.open(argv[i])) continue;
        zip::archive_bytes bytes(file);
        zip::archive_reading reading = zip::read_zip_archive(bytes);
        if (!reading.archive) continue;
        for (const zip::zip_member& member : reading.archive->members) {
            if (!is_description_name(member.name)) continue;
            message_text reason;
            std::optional<zip::member_data> place = zip::read_local_header(bytes, member, reason);
            byte_vector stored(static_cast<std::size_t>(member.compressed_size));
            if (place && !bytes.read_at(place->data_offset, stored.data(), stored.size())) {
                zip::member_coding coding{member.method, member.flags, static_cast<std::size_t>(member.size), member.crc32};
                if (zip::decode_member(coding, stored.data(), stored.size()).status == codec::decode_status::ok) ++found;
            }
            break;
        }
    }
    std::printf("%d\n", found);
    return 0;
}
