// Helpers for the fuzz targets: handing fuzz input to code that reads files.
#pragma once

#include <dirent.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

// A memory file holding the bytes, named by a path that the file services open.
class memory_file {
public:
    memory_file(const std::uint8_t* data, std::size_t size) {
        fd_ = memfd_create("fuzz", MFD_CLOEXEC);
        if (fd_ >= 0 && size > 0 && write(fd_, data, size) != static_cast<ssize_t>(size)) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~memory_file() {
        if (fd_ >= 0) close(fd_);
    }
    memory_file(const memory_file&) = delete;
    memory_file& operator=(const memory_file&) = delete;
    bool ok() const { return fd_ >= 0; }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_ = -1;
};

namespace fuzz_work {

inline std::string& path() {
    static std::string work;
    return work;
}

inline void remove_directory() {
    if (DIR* dir = opendir(path().c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.' || std::strlen(entry->d_name) > 2) {
                unlink((path() + "/" + entry->d_name).c_str());
            }
        }
        closedir(dir);
    }
    rmdir(path().c_str());
}

}  // namespace fuzz_work

// Makes a directory of the target's own current, once; it goes with its files at exit.
inline void enter_work_directory() {
    if (!fuzz_work::path().empty()) return;
    char pattern[] = "/dev/shm/ztools-fuzz-XXXXXX";
    char fallback[] = "/tmp/ztools-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) made = mkdtemp(fallback);
    if (made == nullptr || chdir(made) != 0) std::abort();
    fuzz_work::path() = made;
    std::atexit(fuzz_work::remove_directory);
}

// How many entries the current directory holds.
inline int entries_here() {
    int count = 0;
    DIR* dir = opendir(".");
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) ++count;
    }
    closedir(dir);
    return count;
}
