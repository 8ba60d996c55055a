// What the tests of the format readers share: a scratch directory, files
// in and out, the makers and reference readers run as commands (the tests
// skip when one is not installed), the archive layer's time hook in UTC,
// and byte sources that are larger than the memory they use.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "byte_source.h"
#include "description_lookup.h"

namespace format_test {

inline byte_vector bytes_of(const std::string& text) { return byte_vector(text.begin(), text.end()); }
inline std::string text_of(const byte_vector& bytes) { return std::string(bytes.begin(), bytes.end()); }

inline byte_vector read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return byte_vector((std::istreambuf_iterator<char>(in)), {});
}

inline void write_file(const std::filesystem::path& path, const byte_vector& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline bool have_program(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; its exit status.
inline int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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

// A directory of the test's own, removed with its files afterwards.
class scratch_dir {
public:
    scratch_dir() {
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const auto candidate = std::filesystem::temp_directory_path() / ("ztools-formats-" + std::to_string(random()));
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
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // A shell command run in the directory.
    std::string in_here(const std::string& command) const { return "cd " + quoted(path_.string()) + " && " + command; }

private:
    std::filesystem::path path_;
};

// The archive layer's hook, here in UTC: seconds since 1970 into the MS-DOS date and time.
inline bool utc_dos_time(std::int64_t unix_time, std::uint16_t& dos_date, std::uint16_t& dos_time) {
    const std::time_t when = static_cast<std::time_t>(unix_time);
    std::tm parts{};
    if (gmtime_r(&when, &parts) == nullptr || parts.tm_year < 80 || parts.tm_year > 207) return false;
    dos_date = static_cast<std::uint16_t>((parts.tm_year - 80) << 9 | (parts.tm_mon + 1) << 5 | parts.tm_mday);
    dos_time = static_cast<std::uint16_t>(parts.tm_hour << 11 | parts.tm_min << 5 | parts.tm_sec / 2);
    return true;
}

constexpr std::uint16_t dos_date_of(int year, int month, int day) {
    return static_cast<std::uint16_t>((year - 1980) << 9 | month << 5 | day);
}
constexpr std::uint16_t dos_time_of(int hour, int minute, int second) {
    return static_cast<std::uint16_t>(hour << 11 | minute << 5 | second / 2);
}

// `head`, then zero bytes up to `size` less the tail's length, then `tail`:
// an archive whose member holds far more than the memory it takes.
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
    const std::filesystem::path repository = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
    return repository.parent_path() / "shared" / "realdata" / relative;
}

}  // namespace format_test
