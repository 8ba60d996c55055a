// A libarchive reader over a byte_source, through libarchive's read, seek
// and skip callbacks, with the one format asked for enabled and no filter:
// the archive layer hands us an open file, never a path. libarchive sees
// the bytes from the archive's signature on: a self-extractor's archive is
// found by our own search, as far as the makers put it, not libarchive's.
// Uses libarchive and byte_source only.
#pragma once

#include <archive.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive_signatures.h"
#include "byte_source.h"

namespace libarchive_glue {

class libarchive_input {
public:
    libarchive_input(const formats::byte_source& bytes, archive_start start);
    ~libarchive_input();
    libarchive_input(const libarchive_input&) = delete;
    libarchive_input& operator=(const libarchive_input&) = delete;

    // Whether libarchive took the bytes as an archive of the format.
    bool opened() const { return opened_; }
    archive* handle() { return archive_; }
    // libarchive's last error, or "" when it gave none.
    std::string error() const;

private:
    static la_ssize_t read(archive*, void* self, const void** block);
    static la_int64_t seek(archive*, void* self, la_int64_t offset, int whence);
    static la_int64_t skip(archive*, void* self, la_int64_t request);

    const formats::byte_source& bytes_;
    std::uint64_t base_;  // where libarchive's offset 0 is
    std::uint64_t size_;  // what it sees
    std::uint64_t position_ = 0;
    std::vector<std::uint8_t> block_;
    archive* archive_ = nullptr;
    bool opened_ = false;
};

}  // namespace libarchive_glue
