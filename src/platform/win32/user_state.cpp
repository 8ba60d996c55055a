// The user's state directory and run key on Windows: %LOCALAPPDATA%\ztools,
// which the user's profile keeps for the user alone. A name that is a
// reparse point (a link or a junction) is never used.
#include "user_state.h"

#include <windows.h>
#include <bcrypt.h>

#include <cerrno>

#include "platform_texts.h"
#include "system_path.h"
#include "win32_error.h"

namespace {

// Finds or makes the directory that holds the key, reads the key file and makes a new one.
// user_state_directory gives the UTF-8 path that read_key_file and make_key_file take, each adding
// the key's name to it. Paths are joined in UTF-16 and turned back to UTF-8 for system_path, which
// forms what the file API takes. make_key_file hands back no key bytes, so the key in force is
// whatever read_key_file then finds in place.
constexpr const wchar_t* state_folder = L"ztools";
constexpr const wchar_t* key_file_name = L"key";

std::wstring local_application_data() {
    // This size counts the closing null, while the second call's result does not: a value of 20
    // characters gives 21, then 20, and the resize drops the spare null. 0 means unset, 1 empty.
    const DWORD size = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
    if (size <= 1) return {};
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), size));
    return value;
}

step_failure state_failure(const std::wstring& path, const own_text& reason, file_error error = {}) {
    return failure(as_value(wide_to_utf8(path)) + own_words(": ") + reason, error);
}

std::optional<std::wstring> open_state_directory(step_failure* why) {
    const std::wstring base = local_application_data();
    if (base.empty()) {
        if (why) *why = failure(state_directory_unknown_text);
        return std::nullopt;
    }
    const std::wstring directory = base + L"\\" + state_folder;
    // An existing name passes here even when it is a plain file, so the attributes read below
    // decide. They are those of a link itself, not of its target.
    if (!CreateDirectoryW(system_path(wide_to_utf8(directory)).c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
        if (why) *why = state_failure(directory, state_directory_cannot_be_made_text, last_file_error());
        return std::nullopt;
    }
    const DWORD attributes = GetFileAttributesW(system_path(wide_to_utf8(directory)).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        if (why) *why = state_failure(directory, state_directory_not_users_text);
        return std::nullopt;
    }
    return directory;
}

}  // namespace

std::optional<std::string> user_state_directory(step_failure* why) {
    std::optional<std::wstring> directory = open_state_directory(why);
    if (!directory) return std::nullopt;
    return wide_to_utf8(*directory);
}

bool read_key_file(const std::string& state_directory, std::uint8_t (&bytes)[hash_key_size], step_failure* why,
                   bool& missing) {
    const std::wstring path = utf8_to_wide(state_directory) + L"\\" + key_file_name;
    missing = false;
    // Opens a link itself instead of following it, so that the attribute check below sees the
    // reparse point.
    const HANDLE handle = CreateFileW(system_path(wide_to_utf8(path)).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // Set only when the name is absent; a key that exists but is refused leaves it false, so
        // the caller can tell the two apart.
        missing = GetLastError() == ERROR_FILE_NOT_FOUND;
        if (why) *why = state_failure(path, key_unreadable_text, last_file_error());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    DWORD got = 0;
    // The checks and the read use one handle and so concern the same file. A second hard link or
    // any size but the key's own refuses it before a byte is read.
    const bool good = GetFileInformationByHandle(handle, &info) &&
                      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
                      info.nNumberOfLinks == 1 && info.nFileSizeHigh == 0 && info.nFileSizeLow == sizeof bytes &&
                      ReadFile(handle, bytes, sizeof bytes, &got, nullptr) && got == sizeof bytes;
    CloseHandle(handle);
    if (!good && why) *why = state_failure(path, key_not_users_text);
    return good;
}

// Written whole under another name, then moved into place without replacing
// one another run made meanwhile.
step_failure make_key_file(const std::string& state_directory) {
    const std::wstring directory = utf8_to_wide(state_directory);
    const std::wstring path = directory + L"\\" + key_file_name;
    std::uint8_t bytes[hash_key_size];
    // Returns a status and does not set GetLastError, hence the plain EIO.
    if (BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
        return state_failure(path, key_cannot_be_made_text, file_error{EIO});
    }
    const std::wstring draft = directory + L"\\.key." + std::to_wstring(GetCurrentProcessId());
    const std::wstring draft_path = system_path(wide_to_utf8(draft));
    // A draft left by an earlier process with the same id would make CREATE_NEW fail.
    DeleteFileW(draft_path.c_str());
    const HANDLE handle = CreateFileW(draft_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return state_failure(path, key_cannot_be_made_text, last_file_error());
    DWORD written = 0;
    bool whole = WriteFile(handle, bytes, sizeof bytes, &written, nullptr) && written == sizeof bytes &&
                 FlushFileBuffers(handle);
    // Taken before CloseHandle, which may change the last error.
    file_error error = whole ? file_error{} : last_file_error();
    CloseHandle(handle);
    // Without MOVEFILE_REPLACE_EXISTING the move fails when a key is already there. That counts as
    // success: the other run's key stands and this draft is dropped.
    if (whole && !MoveFileExW(draft_path.c_str(), system_path(wide_to_utf8(path)).c_str(), MOVEFILE_WRITE_THROUGH) &&
        GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS) {
        whole = false;
        error = last_file_error();
    }
    // After a successful move the draft's name is gone and this does nothing.
    DeleteFileW(draft_path.c_str());
    if (!whole) return state_failure(path, key_cannot_be_made_text, error);
    return std::nullopt;
}
