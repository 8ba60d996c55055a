// Files opened ahead on Windows: not ahead at all. Each is opened when it is
// taken, as the list gives it; Windows is asked for no read-ahead.
#include "files_ahead.h"

struct files_ahead::work {
    std::vector<std::string> paths;
    std::size_t next = 0;
};

files_ahead::files_ahead(std::vector<std::string> paths, std::uint64_t) : work_(new work{std::move(paths), 0}) {}

files_ahead::~files_ahead() = default;

file_lock files_ahead::take(const std::string& path) {
    file_lock file;
    while (work_->next < work_->paths.size()) {
        if (work_->paths[work_->next++] != path) continue;
        file.open(path);
        break;
    }
    return file;
}
