// Helpers for the format readers' tests: a scratch directory, running the
// real makers and reference readers through the shell (a test skips when the
// tool is missing), test data, and a source of mostly zero bytes that is
// large without being held in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "byte_source.h"

namespace format_test {

inline bool tool_available(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

inline byte_vector read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return byte_vector(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::filesystem::path& path, const byte_vector& bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline byte_vector bytes_of(const std::string& text) { return byte_vector(text.begin(), text.end()); }

// A directory of the test's own, removed with everything in it afterwards.
class scratch_dir {
public:
    scratch_dir() {
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const auto candidate = std::filesystem::temp_directory_path() / ("format-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate)) path_ = candidate;
        }
    }
    ~scratch_dir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& relative) const { return path_ / relative; }
    // Runs `command` through the shell in this directory, its output dropped; its exit status.
    int run(const std::string& command) const {
        const std::string line = "cd '" + path_.string() + "' && " + command + " >/dev/null 2>&1";
        return std::system(line.c_str());
    }

private:
    std::filesystem::path path_;
};

inline byte_vector random_bytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    byte_vector out(count);
    for (auto& b : out) b = static_cast<std::uint8_t>(random());
    return out;
}

// Lines of words from a small vocabulary, CR LF ended: text that packs well,
// with matches at many distances.
inline byte_vector text_like(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::string> words(400);
    for (auto& word : words) {
        for (unsigned i = 0; i < 2 + random() % 7; ++i) word += static_cast<char>('a' + random() % 26);
    }
    byte_vector out;
    while (out.size() < count) {
        const std::string& word = words[random() % words.size()];
        out.insert(out.end(), word.begin(), word.end());
        if (random() % 9 == 0) {
            out.push_back('\r');
            out.push_back('\n');
        } else {
            out.push_back(' ');
        }
    }
    out.resize(count);
    return out;
}

// A description as BBS uploads have them: CP437 box drawing, CR LF lines.
inline byte_vector sample_description() {
    return bytes_of("\xC9\xCD\xCD\xCD\xBB COOLGAME 2.1 \xC9\xCD\xCD\xCD\xBB\r\n"
                    "A game of skill for DOS.\r\n"
                    "Needs 640K and a VGA card.\r\n"
                    "\xB0\xB1\xB2 Uploaded by the sysop \xB2\xB1\xB0\r\n");
}

// `size` bytes, zero but for `head` at the start: for headers that claim
// more data than a test may hold in memory.
class sparse_source : public byte_source {
public:
    sparse_source(byte_vector head, std::uint64_t size) : head_(std::move(head)), size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool read_at(std::uint64_t offset, void* data, std::size_t length) const override {
        if (offset > size_ || length > size_ - offset) return false;
        auto* out = static_cast<std::uint8_t*>(data);
        for (std::size_t i = 0; i < length; ++i) {
            const std::uint64_t at = offset + i;
            out[i] = at < head_.size() ? head_[static_cast<std::size_t>(at)] : 0;
        }
        return true;
    }

private:
    byte_vector head_;
    std::uint64_t size_;
};

}  // namespace format_test
