// What the tests of the format readers share: a scratch directory, files in
// and out, the real makers and reference readers run as commands (a test
// skips when one is not installed), test data, and a byte source far larger
// than the memory it uses.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "byte_source.h"
#include "description_lookup.h"

namespace format_test {

using namespace formats;

inline byte_vector bytes_of(const std::string& text) { return byte_vector(text.begin(), text.end()); }
inline std::string text_of(const byte_vector& bytes) { return std::string(bytes.begin(), bytes.end()); }

inline byte_vector read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return byte_vector(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::filesystem::path& path, const byte_vector& bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A shell-quoted argument.
inline std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command; its exit status (-1 when it did not end by itself).
inline int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool tool_available(const std::string& name) { return run("command -v " + name + " >/dev/null 2>&1") == 0; }

// Runs a shell command; what it wrote on standard output, and its exit status.
struct command_output {
    byte_vector out;
    int status = -1;
};
inline command_output capture(const std::string& command) {
    command_output result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[65536];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) result.out.insert(result.out.end(), buffer, buffer + got);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A directory of the test's own, removed with everything in it afterwards.
class scratch_dir {
public:
    scratch_dir() {
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const auto candidate = std::filesystem::temp_directory_path() / ("ztools-formats-" + std::to_string(random()));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) path_ = candidate;
        }
    }
    ~scratch_dir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& relative) const { return path_ / relative; }
    // A shell command run with this directory current.
    std::string in_here(const std::string& command) const { return "cd " + quoted(path_.string()) + " && " + command; }
    // Runs `command` in this directory, its output dropped; its exit status.
    int run(const std::string& command) const { return format_test::run(in_here(command) + " >/dev/null 2>&1"); }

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

// `head`, then zero bytes up to `size` less the tail's length, then `tail`:
// an archive whose member claims or holds far more than the memory it takes.
class padded_source : public byte_source {
public:
    padded_source(byte_vector head, std::uint64_t size, byte_vector tail = {})
        : head_(std::move(head)), tail_(std::move(tail)), size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool read_at(std::uint64_t offset, void* data, std::size_t length) const override {
        if (offset > size_ || length > size_ - offset) return false;
        auto* out = static_cast<std::uint8_t*>(data);
        const std::uint64_t tail_start = size_ - tail_.size();
        for (std::size_t i = 0; i < length; ++i) {
            const std::uint64_t at = offset + i;
            out[i] = at < head_.size() ? head_[at] : at >= tail_start ? tail_[at - tail_start] : 0;
        }
        return true;
    }

private:
    byte_vector head_;
    byte_vector tail_;
    std::uint64_t size_;
};

inline const char* status_name(lookup_status status) {
    switch (status) {
    case lookup_status::found: return "found";
    case lookup_status::absent: return "absent";
    case lookup_status::unreadable: return "unreadable";
    case lookup_status::archive_damaged: return "archive_damaged";
    }
    return "?";
}

// "found: <text>", "unreadable (reason)" and so on, for comparisons that show what came out.
inline std::string summary(const description_lookup& lookup) {
    std::string out = status_name(lookup.status);
    if (lookup.status == lookup_status::found) return out + ": " + text_of(lookup.text);
    if (!lookup.reason.empty()) out += " (" + lookup.reason + ")";
    return out;
}

// A path in the real BBS data beside the repository (shared/realdata); the
// tests that read it skip when it is not there.
inline std::filesystem::path realdata(const std::string& relative) {
    // This header is in tests/unit/archive/formats/ of the repository.
    std::filesystem::path repository = std::filesystem::path(__FILE__).parent_path();
    for (int level = 0; level < 4; ++level) repository = repository.parent_path();
    return repository.parent_path() / "shared" / "realdata" / relative;
}

// "found: <text>", as summary() gives a found description.
inline std::string found(const byte_vector& text) { return "found: " + text_of(text); }

// The offset of `needle` in `haystack`, which must hold it.
inline std::size_t offset_of(const byte_vector& haystack, const byte_vector& needle) {
    const auto at = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end());
    EXPECT_NE(at, haystack.end());
    return static_cast<std::size_t>(at - haystack.begin());
}

inline byte_vector prefix(const byte_vector& bytes, std::size_t length) {
    return byte_vector(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(length, bytes.size())));
}

// The lookup found exactly `expected`.
inline ::testing::AssertionResult finds(const description_lookup& got, const byte_vector& expected) {
    if (got.status != lookup_status::found) {
        return ::testing::AssertionFailure() << "status " << static_cast<int>(got.status) << " (" << got.reason << ")";
    }
    if (got.text != expected) return ::testing::AssertionFailure() << got.text.size() << " bytes, not the " << expected.size() << " put in";
    return ::testing::AssertionSuccess();
}

// The lookup says the member unreadable for `reason`.
inline ::testing::AssertionResult refuses(const description_lookup& got, const std::string& reason) {
    if (got.status != lookup_status::unreadable || got.reason != reason) {
        return ::testing::AssertionFailure() << "status " << static_cast<int>(got.status) << " (" << got.reason
                                             << "), not unreadable (" << reason << ")";
    }
    return ::testing::AssertionSuccess();
}

// The lookup says the archive breaks off for `reason`.
inline ::testing::AssertionResult breaks(const description_lookup& got, const std::string& reason) {
    if (got.status != lookup_status::archive_damaged || got.reason != reason) {
        return ::testing::AssertionFailure() << "status " << static_cast<int>(got.status) << " (" << got.reason
                                             << "), not archive_damaged (" << reason << ")";
    }
    return ::testing::AssertionSuccess();
}


}  // namespace format_test

// Skips the test when the program `name` is not installed.
#define REQUIRE_PROGRAM(name)                              \
    do {                                                   \
        if (!tool_available(name)) {                         \
            GTEST_SKIP() << name << " is not installed"; \
        }                                                  \
    } while (false)
