// The platforms' common part of the file locks: the keys compared, a lock moved.
#include "file_lock.h"

bool operator==(const file_key& a, const file_key& b) { return a.device == b.device && a.inode == b.inode; }

file_lock::~file_lock() { release(); }

file_lock::file_lock(file_lock&& other) noexcept : handle_(other.handle_), key_(other.key_) { other.handle_ = -1; }

file_lock& file_lock::operator=(file_lock&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = other.handle_;
        key_ = other.key_;
        other.handle_ = -1;
    }
    return *this;
}
