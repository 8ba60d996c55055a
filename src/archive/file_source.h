// An open file as the format readers see archives: a size and reads at any
// offset. Reads go through a window of the file held in memory, as the
// readers take their headers a few bytes at a time: a small one first, as
// telling a ZIP archive from the others takes a few bytes only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "byte_source.h"
#include "file_io.h"

class file_source : public formats::byte_source {
public:
    explicit file_source(const input_file& file) : file_(file) {}
    std::uint64_t size() const override { return file_.size(); }
    bool read_at(std::uint64_t offset, void* data, std::size_t length) const override;

private:
    static constexpr std::size_t first_window_size = 4 * 1024;
    static constexpr std::size_t window_size = 64 * 1024;
    const input_file& file_;
    mutable std::unique_ptr<std::uint8_t[]> window_;
    mutable std::uint64_t window_offset_ = 0;
    mutable std::size_t window_length_ = 0;
    mutable bool filled_before_ = false;
};
