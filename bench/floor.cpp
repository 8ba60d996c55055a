// The floor for the list builders: opens each archive with libzip and reads
// its FILE_ID.DIZ into memory, and nothing else. Prints how many it read.
#include <zip.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    int found = 0;
    std::vector<char> data(1 << 20);
    for (int i = 1; i < argc; ++i) {
        int error = 0;
        zip_t* archive = zip_open(argv[i], ZIP_RDONLY, &error);
        if (archive == nullptr) continue;
        zip_int64_t index = zip_name_locate(archive, "FILE_ID.DIZ", ZIP_FL_NOCASE);
        if (index >= 0) {
            if (zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0)) {
                while (zip_fread(file, data.data(), data.size()) > 0) {
                }
                zip_fclose(file);
                ++found;
            }
        }
        zip_discard(archive);
    }
    std::printf("%d\n", found);
    return 0;
}
