// An archive opened once, locked on that handle, and read once.
#include "archive_file.h"

#include "archive_operations.h"

namespace {

// The largest archive read whole to be changed (A3): a few ZIP reader's windows.
constexpr std::uint64_t whole_read_limit = 256 * 1024;

}  // namespace

void archive_file::settle(file_lock& lock) {
    if (!lock.file().is_open()) return;
    if (mode_) lock.lock(*mode_, [&] { say_waiting_for_file(path_); });
    else lock.go_without_lock();
}

void archive_file::open(std::optional<lock_mode> mode) {
    mode_ = mode;
    forget_reading();
    if (lock_.open(path_)) return;
    settle(lock_);
}

void archive_file::take_opened(file_lock opened, std::optional<lock_mode> mode) {
    if (!opened.file().is_open() && !opened.error()) {
        open(mode);
        return;
    }
    mode_ = mode;
    forget_reading();
    lock_ = std::move(opened);
    settle(lock_);
}

void archive_file::look_again_after_hook() {
    forget_reading();
    if (!lock_.file().is_open()) return;
    // A hook that changed the archive in place left the same file; one that replaced it, another (A1).
    if (key_of(path_) == std::optional<file_key>(lock_.key())) {
        lock_.go_without_lock();
        return;
    }
    file_lock replaced;
    if (!replaced.open(path_)) settle(replaced);
    lock_ = std::move(replaced);
}

zip::archive_bytes& archive_file::bytes() {
    if (!bytes_) {
        bytes_ = std::make_unique<zip::archive_bytes>(lock_.file());
        const std::uint64_t size = lock_.file().size();
        if (mode_ == lock_mode::exclusive && size > 0 && size <= whole_read_limit) {
            bytes_->view(0, static_cast<std::size_t>(size));
        }
    }
    return *bytes_;
}

const zip::archive_reading& archive_file::zip_reading() {
    if (!reading_) reading_ = zip::read_zip_archive(bytes());
    return *reading_;
}

void archive_file::forget_reading() {
    reading_.reset();
    bytes_.reset();
}
