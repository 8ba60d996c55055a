// The platforms' common part of the file locks: the lock taken on the handle
// the file is read through, the file found again when it was replaced
// meanwhile, a lock moved.
#include "file_lock.h"

file_lock::~file_lock() { release(); }

file_lock::file_lock(file_lock&& other) noexcept
    : file_(std::move(other.file_)), path_(std::move(other.path_)), error_(other.error_), held_(other.held_) {
    other.held_ = false;
}

file_lock& file_lock::operator=(file_lock&& other) noexcept {
    if (this != &other) {
        release();
        file_ = std::move(other.file_);
        path_ = std::move(other.path_);
        error_ = other.error_;
        held_ = other.held_;
        other.held_ = false;
    }
    return *this;
}

file_error file_lock::open(const std::string& path) {
    release();
    path_ = path;
    error_ = file_.open(path, false);
    return error_;
}

void file_lock::lock(lock_mode mode, const std::function<void()>& on_wait) {
    bool said = false;
    while (file_.is_open()) {
        bool waited = false;
        lock_attempt attempt = try_lock_open_file(file_.native_handle(), mode);
        if (attempt == lock_attempt::busy) {
            // A FIFO or a device named like an archive, locked by another, never holds a run up.
            if ((error_ = file_.read_facts())) break;
            if (!file_.facts().regular) return;
            if (!said && on_wait) on_wait();
            said = true;
            attempt = lock_open_file(file_.native_handle(), mode, true) ? lock_attempt::held : lock_attempt::unsupported;
            waited = true;
        }
        if ((error_ = file_.read_facts())) break;
        held_ = attempt == lock_attempt::held && file_.facts().regular;
        if (!held_) return;
        // A run that replaced the file by a rename left it without a name; after a wait, any change of the name counts.
        const bool replaced = file_.facts().links == 0 ||
                              (waited && key_of(path_) != std::optional<file_key>(file_.facts().key));
        if (!replaced) return;
        held_ = false;
        if ((error_ = file_.open(path_, false))) return;
    }
    file_.close();
}

void file_lock::go_without_lock() {
    if (!file_.is_open()) return;
    if ((error_ = file_.read_facts())) file_.close();
}

void file_lock::read_ahead(std::uint64_t tail) {
    if (!file_.is_open() || file_.read_facts() || !file_.facts().regular) return;
    const std::uint64_t size = file_.size();
    const std::uint64_t length = size < tail ? size : tail;
    file_.expect_reads(size - length, length);
}

void file_lock::release() {
    file_.close();
    held_ = false;
}

void file_lock::yield_for_replacement() {
    file_.close_for_replacement();
    held_ = held_ && file_.is_open();
}

file_lock lock_file(const std::string& path, lock_mode mode, const std::function<void()>& on_wait) {
    file_lock lock;
    if (!lock.open(path)) lock.lock(mode, on_wait);
    return lock;
}
