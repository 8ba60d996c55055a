// A libzip source that reads from one file and writes to another.
#include "zip_rewrite_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "whole_io_posix.h"

namespace {

struct rewrite_state {
    int read_fd;
    int write_fd;
    zip_int64_t read_offset = 0;
    zip_int64_t read_size = 0;
    zip_int64_t write_offset = 0;
    zip_int64_t write_size = 0;
    time_t mtime = 0;
    zip_error_t error{};
};

zip_int64_t fail(rewrite_state& state, int code) {
    zip_error_set(&state.error, code, errno);
    return -1;
}

zip_int64_t stat_source(rewrite_state& state, void* data, zip_uint64_t length) {
    if (state.read_fd < 0) {
        zip_error_set(&state.error, ZIP_ER_READ, ENOENT);
        return -1;
    }
    if (length < sizeof(zip_stat_t)) return fail(state, ZIP_ER_INVAL);
    zip_stat_t* stat = static_cast<zip_stat_t*>(data);
    zip_stat_init(stat);
    stat->size = static_cast<zip_uint64_t>(state.read_size);
    stat->mtime = state.mtime;
    stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
    return sizeof(zip_stat_t);
}

zip_int64_t read_source(rewrite_state& state, void* data, zip_uint64_t length) {
    zip_int64_t wanted = std::min<zip_int64_t>(static_cast<zip_int64_t>(length), state.read_size - state.read_offset);
    if (wanted <= 0) return 0;
    ssize_t got;
    do {
        got = pread(state.read_fd, data, static_cast<size_t>(wanted), state.read_offset);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return fail(state, ZIP_ER_READ);
    state.read_offset += got;
    return got;
}

zip_int64_t write_source(rewrite_state& state, const void* data, zip_uint64_t length) {
    if (!pwrite_whole(state.write_fd, data, length, static_cast<std::uint64_t>(state.write_offset))) {
        return fail(state, ZIP_ER_WRITE);
    }
    state.write_offset += static_cast<zip_int64_t>(length);
    state.write_size = std::max(state.write_size, state.write_offset);
    return static_cast<zip_int64_t>(length);
}

zip_int64_t callback(void* user, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    rewrite_state& state = *static_cast<rewrite_state*>(user);
    switch (command) {
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                              ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_SEEK_WRITE,
                                              ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
    case ZIP_SOURCE_OPEN:
        state.read_offset = 0;
        return 0;
    case ZIP_SOURCE_READ:
        return read_source(state, data, length);
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT:
        return stat_source(state, data, length);
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&state.error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&state.error);
        delete &state;
        return 0;
    case ZIP_SOURCE_SEEK: {
        zip_int64_t offset = zip_source_seek_compute_offset(static_cast<zip_uint64_t>(state.read_offset),
                                                            static_cast<zip_uint64_t>(state.read_size), data, length,
                                                            &state.error);
        if (offset < 0) return -1;
        state.read_offset = offset;
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return state.read_offset;
    case ZIP_SOURCE_BEGIN_WRITE:
        if (ftruncate(state.write_fd, 0) != 0) return fail(state, ZIP_ER_WRITE);
        state.write_offset = state.write_size = 0;
        return 0;
    case ZIP_SOURCE_WRITE:
        return write_source(state, data, length);
    case ZIP_SOURCE_SEEK_WRITE: {
        zip_int64_t offset = zip_source_seek_compute_offset(static_cast<zip_uint64_t>(state.write_offset),
                                                            static_cast<zip_uint64_t>(state.write_size), data, length,
                                                            &state.error);
        if (offset < 0) return -1;
        state.write_offset = offset;
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
        return state.write_offset;
    case ZIP_SOURCE_COMMIT_WRITE:
    case ZIP_SOURCE_ROLLBACK_WRITE:
        return 0;
    case ZIP_SOURCE_REMOVE:
        // An archive left without members: the caller never lets that happen, so refuse it.
        zip_error_set(&state.error, ZIP_ER_REMOVE, 0);
        return -1;
    default:
        zip_error_set(&state.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

}  // namespace

zip_source_t* make_rewrite_source(int read_fd, int write_fd, zip_error_t* error) {
    rewrite_state* state = new (std::nothrow) rewrite_state{read_fd, write_fd};
    if (state == nullptr) {
        zip_error_set(error, ZIP_ER_MEMORY, 0);
        return nullptr;
    }
    zip_error_init(&state->error);
    struct stat info;
    if (read_fd >= 0 && fstat(read_fd, &info) == 0) {
        state->read_size = info.st_size;
        state->mtime = info.st_mtime;
    }
    zip_source_t* source = zip_source_function_create(callback, state, error);
    if (source == nullptr) {
        zip_error_fini(&state->error);
        delete state;
    }
    return source;
}
