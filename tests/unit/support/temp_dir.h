// A temporary directory for a test, made current while the test runs and
// removed afterwards, with helpers to write files into it. Paths are UTF-8
// text, as the programs take them on every platform.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "path_lookup.h"

class temp_dir_test : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        std::random_device random;
        for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt) {
            const fs::path candidate = fs::temp_directory_path() / ("ztools-test-" + std::to_string(random()));
            std::error_code error;
            if (fs::create_directory(candidate, error)) root_ = candidate.u8string();
        }
        ASSERT_FALSE(root_.empty());
        previous_ = fs::current_path();
        fs::current_path(fs::u8path(root_));
    }
    void TearDown() override {
        namespace fs = std::filesystem;
        fs::current_path(previous_);
        std::error_code ignored;
        // Read-only entries are made writable first: Windows removes no read-only file.
        fs::permissions(fs::u8path(root_), fs::perms::owner_all, fs::perm_options::add, ignored);
        for (auto it = fs::recursive_directory_iterator(fs::u8path(root_), ignored);
             it != fs::recursive_directory_iterator(); it.increment(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(fs::u8path(root_), ignored);
    }
    static void write_file(const std::string& path, const std::string& bytes) {
        std::ofstream out(std::filesystem::u8path(path), std::ios::binary);
        out << bytes;
    }
    static std::string read_file(const std::string& path) {
        std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void make_read_only(const std::string& path) {
        namespace fs = std::filesystem;
        fs::permissions(fs::u8path(path), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
    // `path` ('/' between its components) with the platform's separator.
    static std::string native(std::string path) {
        for (char& c : path) {
            if (c == '/') c = path_separator;
        }
        return path;
    }
    // `relative` in the test's directory, with the platform's separator.
    std::string in_root(const std::string& relative) const { return root_ + path_separator + native(relative); }
    std::string root_;
    std::filesystem::path previous_;
};
