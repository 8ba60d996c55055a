// A libzip source that reads an archive from one open file and writes the
// rewritten archive to another, so that libzip's output lands in a file of
// our choosing (the copy that is later renamed over the archive) instead of
// a temporary file of its own.
#pragma once

#include <zip.h>

// `read_fd` may be -1 for an archive that does not exist yet. Both stay open
// and belong to the caller; the source is freed by libzip with its archive.
zip_source_t* make_rewrite_source(int read_fd, int write_fd, zip_error_t* error);
