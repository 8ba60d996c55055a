// Files opened ahead of a run's use of them, for a cold disk: the next files
// of a list are opened in its order, and the disk is asked for the bytes at
// each one's end that its reading begins with (input_file::expect_reads),
// so that while the run works on one file the reads of the next ones are
// under way. What a file is, and every byte of it that counts, the run reads
// itself once it takes the file and holds its lock (file_lock). One
// implementation per platform (posix/: a few threads; win32/: none, each
// file opened when it is taken).
//
// Invariants:
//  H1. The files are taken in the list's order: one passed over is let go.
//  H2. At most a window's worth of files is open ahead at any time.
//  H3. Nothing of a file is read ahead but its facts and the disk's hint:
//      no lock is taken, no byte is read into the program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "file_lock.h"

class files_ahead {
public:
    // `paths` in the order they will be taken; `tail` the bytes at each
    // file's end that its reading begins with.
    files_ahead(std::vector<std::string> paths, std::uint64_t tail);
    ~files_ahead();
    files_ahead(const files_ahead&) = delete;
    files_ahead& operator=(const files_ahead&) = delete;

    // The file `path` as file_lock::open left it (not locked; its facts read
    // once it is locked), when it is the next of the list or a later one (H1).
    // Nothing open, and no error, where `path` is none of them: the caller
    // opens it itself.
    file_lock take(const std::string& path);

private:
    struct work;
    std::unique_ptr<work> work_;
};
