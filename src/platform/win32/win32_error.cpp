// The table from Win32 error codes to error numbers, and Windows' own
// texts for them.
#include "win32_error.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "system_path.h"

namespace {

struct error_pair {
    DWORD code;
    int number;
};

constexpr error_pair errors[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_DRIVE, ENOENT},
    {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_BAD_NET_NAME, ENOENT},
    {ERROR_BAD_PATHNAME, ENOENT},
    // A name that the system cannot open: under wine, a Unix name with a character Windows forbids.
    {ERROR_INVALID_NAME, ENOENT},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EACCES},
    {ERROR_LOCK_VIOLATION, EACCES},
    {ERROR_CANNOT_MAKE, EACCES},
    {ERROR_CURRENT_DIRECTORY, EACCES},
    {ERROR_NETWORK_ACCESS_DENIED, EACCES},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
    {ERROR_BROKEN_PIPE, EPIPE},
    {ERROR_NO_DATA, EPIPE},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_NOT_SAME_DEVICE, EXDEV},
    {ERROR_INVALID_PARAMETER, EINVAL},
    {ERROR_NEGATIVE_SEEK, EINVAL},
    {ERROR_SEEK_ON_DEVICE, ESPIPE},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    // What a file system answers to a request it does not carry out (a reservation).
    {ERROR_NOT_SUPPORTED, ENOSYS},
    {ERROR_CALL_NOT_IMPLEMENTED, ENOSYS},
    {ERROR_INVALID_FUNCTION, ENOSYS},
    // An error number that came with no Win32 code (EIO) is said in this one's words.
    {ERROR_IO_DEVICE, EIO},
};

// The error number for a Win32 error code; EIO for one without a closer match.
int errno_from_win32(DWORD code) {
    for (const error_pair& pair : errors) {
        if (pair.code == code) return pair.number;
    }
    return EIO;
}

// A Win32 error code as a file_error.
file_error win32_file_error(DWORD code) {
    return file_error{errno_from_win32(code), static_cast<std::uint32_t>(code)};
}

// The Win32 code whose text stands for an error number that no Win32 code
// came with (the first of the table's that maps to it); 0 for none.
DWORD win32_code_for(int number) {
    for (const error_pair& pair : errors) {
        if (pair.number == number) return pair.code;
    }
    return 0;
}

// Windows' own text for a Win32 error code, UTF-8, without its line end;
// empty when Windows has none.
std::string windows_error_text(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) return {};
    std::wstring_view shown(text, length);
    while (!shown.empty() && (shown.back() == L'\r' || shown.back() == L'\n' || shown.back() == L' ')) shown.remove_suffix(1);
    std::string utf8 = wide_to_utf8(shown);
    LocalFree(text);
    return utf8;
}

}  // namespace

file_error last_file_error() {
    const file_error error = win32_file_error(GetLastError());
    errno = error.code;
    return error;
}

// Windows' words for the error: those of the Win32 code it came with, else
// of the code that stands for its number; the C library's where Windows has none.
std::string error_text(file_error error) {
    const DWORD code = error.system_code != 0 ? error.system_code : win32_code_for(error.code);
    std::string text = code != 0 ? windows_error_text(code) : std::string();
    return text.empty() ? std::string(std::strerror(error.code)) : text;
}

// The data ended before the file said it would: the end of the file reached.
file_error truncated_data_error() { return win32_file_error(ERROR_HANDLE_EOF); }
