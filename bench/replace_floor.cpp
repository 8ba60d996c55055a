// The floor for ZTAG's changes: for each archive, what any safe and durable
// replacement must do and nothing more: a new file beside it, the archive
// copied into it (sharing blocks where the file system can), flushed, renamed
// over it, and the directory flushed so that the new name is on the disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool copy_all(int from, int to, off_t size) {
    off_t left = size;
    while (left > 0) {
        ssize_t copied = copy_file_range(from, nullptr, to, nullptr, static_cast<size_t>(left), 0);
        if (copied <= 0) return false;
        left -= copied;
    }
    return true;
}

bool replace(const std::string& path) {
    std::string temp = path.substr(0, path.rfind('/') + 1) + ".floor-XXXXXX";
    int out = mkstemp(temp.data());
    int in = open(path.c_str(), O_RDONLY);
    struct stat info;
    bool ok = out >= 0 && in >= 0 && fstat(in, &info) == 0 && copy_all(in, out, info.st_size) && fsync(out) == 0;
    if (in >= 0) close(in);
    if (out >= 0) close(out);
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    const int directory = open(path.substr(0, path.rfind('/') + 1).c_str(), O_RDONLY | O_DIRECTORY);
    ok = ok && directory >= 0 && fsync(directory) == 0;
    if (directory >= 0) close(directory);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    int replaced = 0;
    for (int i = 1; i < argc; ++i) replaced += replace(argv[i]) ? 1 : 0;
    std::printf("%d\n", replaced);
    return replaced == argc - 1 ? 0 : 1;
}
