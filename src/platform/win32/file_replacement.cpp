// Safe replacement of a file on Windows: the temporary, given the archive's
// attributes, takes the archive's place in one MoveFileExW. An archive with
// more than one link, or one reached through its short name, is copied back
// in place.
#include "file_replacement.h"

#include <windows.h>

#include <cerrno>
#include <vector>

#include "file_time.h"
#include "platform_texts.h"
#include "system_path.h"
#include "transfer.h"
#include "user_state.h"
#include "win32_error.h"

namespace {

constexpr DWORD kept_attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// What failed, with GetLastError() as the system's reason.
failure system_failure(const message_text& what) { return failure(what, last_file_error()); }

std::string directory_of(const std::string& path) {
    const std::string::size_type separator = path.find_last_of("\\/");
    if (separator == std::string::npos) return ".";
    // The root keeps its separator: "C:\", "\\server\share\".
    return path.substr(0, separator == 2 && path[1] == ':' ? 3 : separator);
}

// The path that `path` names once its links are followed; itself when the system cannot tell.
std::string final_path(const std::string& path) {
    const HANDLE handle = CreateFileW(system_path(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return path;
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(handle);
    if (length == 0 || length >= buffer.size()) return path;
    std::wstring final(buffer.data(), length);
    if (final.rfind(L"\\\\?\\UNC\\", 0) == 0) final = L"\\\\" + final.substr(8);
    else if (final.rfind(L"\\\\?\\", 0) == 0) final = final.substr(4);
    return wide_to_utf8(final);
}

DWORD link_count(const std::string& path) {
    const HANDLE handle = CreateFileW(system_path(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      0, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    return known ? info.nNumberOfLinks : 1;
}

}  // namespace

file_replacement::~file_replacement() {
    // Removed while still open and locked (P1): no other run can open it from then on.
    if (output_.is_open() && !temporary_kept_) output_.remove_name();
    output_.close();
}

std::string replaced_file_path(const std::string& path) { return final_path(path); }

step_failure file_replacement::begin(const std::string& path, bool may_create, const input_file* original) {
    original_ = original;
    target_ = final_path(path);
    existed_ = false;
    const DWORD attributes = GetFileAttributesW(system_path(target_).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
            return failure(not_plain_file_text);
        }
        existed_ = true;
        // Asked before anything is written: wine lets MoveFileExW replace a read-only file.
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return failure(read_only_archive_text);
    } else if (!may_create || (GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND)) {
        return system_failure(cannot_open_archive_text);
    }
    if (existed_) target_key_ = key_of(target_);
    directory_ = directory_of(target_);
    // Locked from the moment its name appears, so that no other run takes it for abandoned (P1).
    const std::optional<hash_key> run_key = user_run_key();
    if (file_error error = output_.create_unique(directory_, std::string(temporary_prefix), run_key ? &*run_key : nullptr)) {
        return failure(cannot_create_temporary_text + as_value(directory_), error);
    }
    return std::nullopt;
}

// Gives the temporary file the archive's attributes, so that it has them the
// moment it takes the archive's place; a reason when it cannot.
step_failure file_replacement::carry_metadata() {
    const std::wstring temporary = system_path(output_.path());
    const DWORD attributes = GetFileAttributesW(system_path(target_).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return system_failure(cannot_open_archive_text);
    if (link_count(target_) > 1) return failure(archive_has_other_links_text);
    // Opened through its short name, it would take that name if replaced.
    if (has_forbidden_character(utf8_to_wide(target_.substr(target_.find_last_of("\\/") + 1)))) {
        return failure(name_windows_forbids_text);
    }
    if (!SetFileAttributesW(temporary.c_str(), attributes & kept_attributes & ~FILE_ATTRIBUTE_READONLY)) {
        return failure(attributes_cannot_be_copied_text);
    }
    return std::nullopt;
}

step_failure file_replacement::prepare_new_file() { return std::nullopt; }

step_failure file_replacement::rename_into_place() {
    if (existed_ && key_of(target_) != target_key_) return failure(archive_replaced_meanwhile_text);
    // One rename, as on POSIX: the archive's name never stands empty, even
    // if the run is killed. Not ReplaceFileW, which under wine renames the
    // archive away first and the new version into its name after. Renamed
    // through its own handle, still locked (P1), then flushed, and closed.
    if (file_error error = output_.rename_over(target_)) {
        output_.remove_name();
        output_.close();
        return failure(cannot_replace_archive_text, error);
    }
    temporary_kept_ = true;  // it is the archive now
    file_error error = output_.flush();
    if (file_error closed = output_.close(); !error) error = closed;
    if (error) return failure(cannot_write_archive_text, error);
    return std::nullopt;
}
