// Safe replacement of a file on POSIX: rename over it, or copy back in place.
#include "file_replacement.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "area_entry.h"
#include "platform_texts.h"
#include "replacement_names.h"
#include "user_state.h"
#include "whole_io.h"

namespace {

// What failed, with errno as the system's reason.
failure system_failure(const message_text& what) { return failure(what, file_error{errno}); }

std::string directory_of(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t creation_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

int descriptor(const output_file& file) { return static_cast<int>(file.native_handle()); }

// The names of the file's extended attributes; nothing on a file system without them.
std::optional<std::vector<char>> attribute_names(int fd) {
    std::vector<char> names;
    for (;;) {
        ssize_t size = flistxattr(fd, nullptr, 0);
        if (size < 0) {
            if (errno == ENOTSUP) return names;
            return std::nullopt;
        }
        names.resize(static_cast<std::size_t>(size));
        size = size == 0 ? 0 : flistxattr(fd, names.data(), names.size());
        if (size >= 0) {
            names.resize(static_cast<std::size_t>(size));
            return names;
        }
        if (errno != ERANGE) return std::nullopt;
    }
}

// Copies every extended attribute of `from` to `to`; false when one cannot be copied.
bool copy_attributes(int from, int to) {
    std::optional<std::vector<char>> names = attribute_names(from);
    if (!names) return false;
    std::vector<char> value;
    for (std::size_t at = 0; at < names->size(); at += std::strlen(names->data() + at) + 1) {
        const char* name = names->data() + at;
        ssize_t size = fgetxattr(from, name, nullptr, 0);
        if (size < 0) return false;
        value.resize(static_cast<std::size_t>(size));
        size = size == 0 ? 0 : fgetxattr(from, name, value.data(), value.size());
        if (size < 0 || fsetxattr(to, name, value.data(), static_cast<std::size_t>(size), 0) != 0) return false;
    }
    return true;
}

// The directory of the archives being replaced, opened once for the run's
// many archives there rather than once for each.
const area_directory* directory_of_replacements(const std::string& path) {
    static std::string opened_path;
    static area_directory opened;
    if (opened.native_handle() == -1 || opened_path != path) {
        opened_path.clear();
        if (opened.open(path)) return nullptr;
        opened_path = path;
    }
    return &opened;
}

}  // namespace

file_replacement::~file_replacement() {
    // Removed while still locked (P1), then closed.
    if (output_.is_open() && !temporary_kept_) output_.remove_name();
    output_.close();
}

std::string replaced_file_path(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return path;
    const std::string found = real;
    std::free(real);
    return found;
}

step_failure file_replacement::begin(const std::string& path, bool may_create, const input_file* original) {
    original_ = original;
    target_ = path;
    existed_ = false;
    struct stat info;
    if (original != nullptr && original->is_open()) {
        // The file open is what the name stood for: what is known of it is not asked again.
        const entry_facts& facts = original->facts();
        if (!facts.regular) return failure(not_plain_file_text);
        if (original->opened_through_link()) {
            // A link is followed to the file it names, which is the one to replace.
            char* real = realpath(path.c_str(), nullptr);
            if (real == nullptr) return system_failure(cannot_open_archive_text);
            target_ = real;
            std::free(real);
        }
        existed_ = true;
        info.st_dev = static_cast<dev_t>(facts.key.device);
        info.st_ino = static_cast<ino_t>(facts.key.inode);
    } else if (lstat(path.c_str(), &info) == 0) {
        // A link is followed to the file it names, which is the one to replace.
        if (S_ISLNK(info.st_mode)) {
            char* real = realpath(path.c_str(), nullptr);
            if (real == nullptr) return system_failure(cannot_open_archive_text);
            target_ = real;
            std::free(real);
            if (stat(target_.c_str(), &info) != 0) return system_failure(cannot_open_archive_text);
        }
        if (!S_ISREG(info.st_mode)) return failure(not_plain_file_text);
        existed_ = true;
    } else if (errno != ENOENT || !may_create) {
        return system_failure(cannot_open_archive_text);
    }
    // The archive may be replaced without write permission on it: ask first whether it may be written.
    if (existed_ && faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
        return system_failure(cannot_change_archive_text);
    }
    if (existed_) target_key_ = file_key{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    directory_ = directory_of(target_);
    // Locked from the moment its name appears, so that no other run takes it for abandoned (P1).
    const std::optional<hash_key> run_key = user_run_key();
    // Made with the archive's own read bits, so that most archives' mode needs no change of its own.
    const std::uint32_t mode = original != nullptr && original->is_open() ? original->facts().mode : 0600;
    if (file_error error = output_.create_unique(directory_, std::string(temporary_prefix), run_key ? &*run_key : nullptr,
                                                 mode)) {
        return failure(cannot_create_temporary_text + as_value(directory_), error);
    }
    return std::nullopt;
}

// Gives the temporary file the old file's owner, group, mode and extended
// attributes; a reason when it cannot carry them all.
step_failure file_replacement::carry_metadata() {
    const int to = descriptor(output_);
    const bool reused = original_ != nullptr && original_->is_open();
    const int from = reused ? static_cast<int>(original_->native_handle()) : open(target_.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) return system_failure(cannot_open_archive_text);
    // The archive's facts as its handle gave them when it was locked; the new file's as it was made.
    std::optional<entry_facts> original = reused ? std::optional<entry_facts>(original_->facts()) : facts_of_open(from);
    const entry_facts& made = output_.facts_when_made();
    step_failure missing;
    if (!original) missing = system_failure(cannot_open_archive_text);
    else if (original->links > 1) missing = failure(archive_has_other_links_text);
    else if ((original->owner != made.owner || original->group != made.group) &&
             fchown(to, static_cast<uid_t>(original->owner), static_cast<gid_t>(original->group)) != 0) {
        missing = failure(owner_cannot_be_given_text);
    } else if ((original->mode != made.mode && fchmod(to, static_cast<mode_t>(original->mode)) != 0) ||
               !copy_attributes(from, to)) {
        missing = failure(attributes_cannot_be_copied_text);
    }
    if (!reused) close(from);
    return missing;
}

step_failure file_replacement::prepare_new_file() {
    if (fchmod(descriptor(output_), creation_mode()) != 0) return system_failure(cannot_write_archive_text);
    return std::nullopt;
}

step_failure file_replacement::rename_into_place() {
    // The name is checked, renamed over and flushed in the one directory opened for the run.
    const area_directory* directory = directory_of_replacements(directory_);
    if (directory == nullptr) return system_failure(cannot_open_directory_text + as_value(directory_));
    const std::string name = name_part_of(target_);
    entry_facts standing;
    if (existed_ && (directory->look(name, standing) || standing.key != *target_key_)) {
        return failure(archive_replaced_meanwhile_text);
    }
    const int at = static_cast<int>(directory->native_handle());
    if (renameat(at, name_part_of(output_.path()).c_str(), at, name.c_str()) != 0) {
        const int reason = errno;
        output_.remove_name();
        output_.close();
        return failure(cannot_replace_archive_text, file_error{reason});
    }
    temporary_kept_ = true;  // it is the archive now
    // Said done only once the new name is on the disk too.
    file_error error = directory->flush();
    if (file_error closed = output_.close(); !error) error = closed;
    if (error) {
        return failure(cannot_write_directory_text, error);
    }
    return std::nullopt;
}
