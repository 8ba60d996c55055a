// The archive operations on libzip, with our own decoders for early PKZIP
// methods and our own writer for comments that libzip will not store.
#include "builtin_archiver.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "interrupts.h"
#include "legacy_decoders.h"
#include "whole_io_posix.h"
#include "wildcard.h"
#include "zip_end_record.h"
#include "zip_rewrite_source.h"

namespace {

constexpr std::size_t max_comment_length = 0xFFFF;
constexpr char ctrl_z = 0x1A;

operation_result failure(std::string reason) {
    operation_result result;
    result.reason = std::move(reason);
    return result;
}

operation_result success() {
    operation_result result;
    result.ok = true;
    return result;
}

std::string zip_error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

std::string system_error_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

mode_t creation_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

struct zip_closer {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using zip_handle = std::unique_ptr<zip_t, zip_closer>;

zip_handle open_for_reading(const std::string& path, std::string& reason) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) reason = zip_error_text(error);
    return zip_handle(archive);
}

// The member's data through libzip, which checks its CRC when the member is closed.
std::optional<byte_vector> read_member(zip_t* archive, zip_uint64_t index, std::string& reason) {
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (file == nullptr) {
        reason = zip_strerror(archive);
        return std::nullopt;
    }
    byte_vector data;
    std::uint8_t chunk[16384];
    zip_int64_t got = 0;
    while ((got = zip_fread(file, chunk, sizeof chunk)) > 0) {
        data.insert(data.end(), chunk, chunk + got);
        if (data.size() > max_description_member) break;
    }
    bool closed = zip_fclose(file) == 0;
    if (data.size() > max_description_member) reason = "FILE_ID.DIZ is too large";
    else if (got < 0 || !closed) reason = "FILE_ID.DIZ is damaged";
    else return data;
    return std::nullopt;
}

// A member stored with an early PKZIP method: its raw bytes decoded by our own decoders.
std::optional<byte_vector> read_legacy_member(zip_t* archive, const std::string& archive_path, zip_uint64_t index,
                                              const zip_stat_t& stat, std::string& reason) {
    std::uint16_t flags = 0;
    if (stat.comp_method == 6) {
        int fd = open(archive_path.c_str(), O_RDONLY | O_CLOEXEC);
        std::optional<std::uint16_t> found = fd >= 0 ? read_member_flags(fd, index) : std::nullopt;
        if (fd >= 0) close(fd);
        if (!found) {
            reason = "FILE_ID.DIZ is damaged";
            return std::nullopt;
        }
        flags = *found;
    }
    if (stat.comp_size > 2 * max_description_member) {
        reason = "FILE_ID.DIZ is too large";
        return std::nullopt;
    }
    zip_file_t* file = zip_fopen_index(archive, index, ZIP_FL_COMPRESSED);
    if (file == nullptr) {
        reason = zip_strerror(archive);
        return std::nullopt;
    }
    byte_vector raw(stat.comp_size);
    zip_int64_t got = raw.empty() ? 0 : zip_fread(file, raw.data(), raw.size());
    zip_fclose(file);
    std::optional<byte_vector> data;
    if (got == static_cast<zip_int64_t>(raw.size())) {
        data = decode_legacy_method(stat.comp_method, raw.data(), raw.size(), stat.size, flags);
    }
    if (!data || crc32_of(data->data(), data->size()) != stat.crc) {
        reason = "FILE_ID.DIZ is damaged";
        return std::nullopt;
    }
    return data;
}

bool is_symbolic_link(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

std::optional<byte_vector> read_description_member(const std::string& archive_path, zip_stat_t& stat,
                                                   std::string& reason) {
    zip_handle archive = open_for_reading(archive_path, reason);
    if (!archive) return std::nullopt;
    zip_int64_t index = zip_name_locate(archive.get(), description_file_name, ZIP_FL_NOCASE);
    if (index < 0) {
        reason = "no FILE_ID.DIZ in the archive";
        return std::nullopt;
    }
    const zip_uint64_t member = static_cast<zip_uint64_t>(index);
    if (zip_stat_index(archive.get(), member, 0, &stat) != 0) {
        reason = zip_strerror(archive.get());
        return std::nullopt;
    }
    std::size_t name_length = std::strlen(stat.name);
    if (name_length > 0 && stat.name[name_length - 1] == '/') reason = "FILE_ID.DIZ is a directory";
    else if (is_symbolic_link(archive.get(), member)) reason = "FILE_ID.DIZ is a symbolic link";
    else if (stat.encryption_method != ZIP_EM_NONE) reason = "FILE_ID.DIZ is encrypted";
    else if (stat.size > max_description_member) reason = "FILE_ID.DIZ is too large";
    else if (zip_compression_method_supported(stat.comp_method, 0)) return read_member(archive.get(), member, reason);
    else if (stat.comp_method >= 1 && stat.comp_method <= 6) {
        return read_legacy_member(archive.get(), archive_path, member, stat, reason);
    } else reason = "unsupported compression method " + std::to_string(stat.comp_method);
    return std::nullopt;
}

bool move_into_place(const char* from, const char* to, extraction mode) {
    if (mode == extraction::overwrite) return rename(from, to) == 0;
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    struct stat info;
    if (lstat(to, &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(from, to) == 0;
}

// A temporary file that is removed unless it was moved into place.
class temporary_file {
public:
    explicit temporary_file(const std::string& directory) {
        path_ = directory + "/.ztools-XXXXXX";
        fd_ = mkstemp(path_.data());
        if (fd_ < 0) path_.clear();
    }
    ~temporary_file() {
        if (fd_ >= 0) close(fd_);
        if (!path_.empty()) unlink(path_.c_str());
    }
    temporary_file(const temporary_file&) = delete;
    temporary_file& operator=(const temporary_file&) = delete;
    bool made() const { return !path_.empty(); }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    bool close_file() {
        int fd = fd_;
        fd_ = -1;
        return close(fd) == 0;
    }
    void kept() { path_.clear(); }

private:
    std::string path_;
    int fd_ = -1;
};

// FILE_ID.DIZ could not be written in the current directory.
operation_result working_file_failure(const char* what) {
    const int error_number = errno;
    operation_result result = failure(system_error_text(what));
    result.status = extraction_status::working_file_error;
    result.error_number = error_number;
    return result;
}

}  // namespace

operation_result builtin_extract_description(const std::string& archive_path, extraction mode) {
    interrupt_deferral hold;
    std::string reason;
    zip_stat_t stat;
    zip_stat_init(&stat);
    std::optional<byte_vector> data = read_description_member(archive_path, stat, reason);
    if (!data) return failure(reason);

    temporary_file temp(".");
    if (!temp.made()) return working_file_failure("cannot create a temporary file");
    if (!write_whole(temp.fd(), data->data(), data->size()) || fchmod(temp.fd(), creation_mode()) != 0) {
        return working_file_failure("cannot write FILE_ID.DIZ");
    }
    if ((stat.valid & ZIP_STAT_MTIME) != 0) {
        timespec times[2] = {{0, UTIME_OMIT}, {stat.mtime, 0}};
        futimens(temp.fd(), times);
    }
    if (!temp.close_file()) return working_file_failure("cannot write FILE_ID.DIZ");
    if (!move_into_place(temp.path().c_str(), description_file_name, mode)) {
        return working_file_failure("cannot write FILE_ID.DIZ");
    }
    temp.kept();
    operation_result result = success();
    result.status = extraction_status::extracted;
    return result;
}

namespace {

// The comment that FILE_ID.DIZ in the current directory gives.
std::optional<std::string> read_description_comment(std::string& reason) {
    int fd = open(description_file_name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = system_error_text("cannot read FILE_ID.DIZ");
        return std::nullopt;
    }
    std::string text;
    char chunk[8192];
    ssize_t got = 0;
    while (text.size() <= max_comment_length && (got = read(fd, chunk, sizeof chunk)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
        if (text.find(ctrl_z) != std::string::npos) break;
    }
    int read_error = got < 0 ? errno : 0;
    close(fd);
    if (read_error != 0) {
        errno = read_error;
        reason = system_error_text("cannot read FILE_ID.DIZ");
        return std::nullopt;
    }
    std::string::size_type end = text.find(ctrl_z);
    if (end != std::string::npos) text.resize(end);
    if (text.size() > max_comment_length) {
        reason = "FILE_ID.DIZ is too long for a ZIP comment";
        return std::nullopt;
    }
    return text;
}

std::string directory_of(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool copy_file_contents(int from, int to) {
    for (;;) {
        ssize_t copied = copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
        if (copied == 0) return true;
        if (copied > 0) continue;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
        break;
    }
    std::vector<std::uint8_t> buffer(1 << 16);
    for (;;) {
        ssize_t got = read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (!write_whole(to, buffer.data(), static_cast<std::size_t>(got))) return false;
    }
}

// Writes into `write_fd` the archive read from `read_fd` (-1 for none) with
// every root member named FILE_ID.DIZ in any case replaced by the current
// directory's file.
operation_result put_description_member(int read_fd, int write_fd) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* archive_source = make_rewrite_source(read_fd, write_fd, &error);
    zip_t* archive = archive_source ? zip_open_from_source(archive_source, read_fd >= 0 ? 0 : ZIP_CREATE | ZIP_TRUNCATE,
                                                           &error)
                                    : nullptr;
    if (archive == nullptr) {
        std::string reason = zip_error_strerror(&error);
        if (archive_source) zip_source_free(archive_source);
        zip_error_fini(&error);
        return failure(reason);
    }
    zip_error_fini(&error);
    zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (name != nullptr && equal_ignoring_ascii_case(name, description_file_name)) {
            zip_delete(archive, static_cast<zip_uint64_t>(i));
        }
    }
    struct stat info;
    zip_source_t* source = stat(description_file_name, &info) == 0
                               ? zip_source_file(archive, description_file_name, 0, -1)
                               : nullptr;
    zip_int64_t index = source ? zip_file_add(archive, description_file_name, source, ZIP_FL_ENC_RAW) : -1;
    if (index < 0) {
        std::string reason = source ? zip_strerror(archive) : system_error_text("cannot read FILE_ID.DIZ");
        if (source) zip_source_free(source);
        zip_discard(archive);
        return failure(reason);
    }
    const zip_uint64_t member = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive, member, ZIP_CM_DEFLATE, 0) != 0 ||
        zip_file_set_mtime(archive, member, info.st_mtime, 0) != 0 || zip_close(archive) != 0) {
        std::string reason = zip_strerror(archive);
        zip_discard(archive);
        return failure(reason);
    }
    return success();
}

// Rewrites the archive into a new file in its own directory and renames that over it.
operation_result rewrite_archive(const std::string& archive_path, bool add_member) {
    interrupt_deferral hold;
    std::string reason;
    std::optional<std::string> comment = read_description_comment(reason);
    if (!comment) return failure(reason);

    std::string target = archive_path;
    struct stat original;
    bool existed = false;
    if (char* real = realpath(archive_path.c_str(), nullptr)) {
        target = real;
        std::free(real);
        existed = stat(target.c_str(), &original) == 0;
        if (existed && !S_ISREG(original.st_mode)) return failure("not a regular file");
    } else if (errno != ENOENT || !add_member) {
        return failure(system_error_text("cannot open the archive"));
    }
    // libzip checks the archive first; opening it from our own source later would
    // take an empty file for an empty archive.
    if (existed && !open_for_reading(target, reason)) return failure(reason);
    // The archive is replaced, not written to: ask first whether it may be written.
    if (existed && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        return failure(system_error_text("cannot change the archive"));
    }

    temporary_file temp(directory_of(target));
    if (!temp.made()) return failure(system_error_text("cannot create a temporary file"));
    int source = existed ? open(target.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (existed && source < 0) return failure(system_error_text("cannot open the archive"));
    operation_result written = success();
    if (add_member) written = put_description_member(source, temp.fd());
    else if (!copy_file_contents(source, temp.fd())) written = failure(system_error_text("cannot copy the archive"));
    if (source >= 0) close(source);
    if (!written.ok) return written;

    if (!write_zip_comment(temp.fd(), *comment)) return failure(system_error_text("cannot write the comment"));
    fchmod(temp.fd(), existed ? original.st_mode & 07777 : creation_mode());
    if (existed && geteuid() == 0) {
        if (fchown(temp.fd(), original.st_uid, original.st_gid) != 0) {
            // Keeping the owner is a courtesy; the content is what matters.
        }
    }
    if (fsync(temp.fd()) != 0 || !temp.close_file()) return failure(system_error_text("cannot write the archive"));
    if (rename(temp.path().c_str(), target.c_str()) != 0) return failure(system_error_text("cannot replace the archive"));
    temp.kept();
    return success();
}

}  // namespace

operation_result builtin_set_comment(const std::string& archive_path) { return rewrite_archive(archive_path, false); }

operation_result builtin_add_description(const std::string& archive_path) { return rewrite_archive(archive_path, true); }
