// The one loop by which the Win32 code moves a span whole: in calls of at
// most a bound, each moving what the system takes, a call that moves nothing
// an error (ERROR_HANDLE_EOF); and a file's length set. Windows only.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

// `step(done, part)` moves `part` units from unit `done` on (bytes, or UTF-16
// characters for a console) and sets how many it moved; false when it fails.
template <typename Step>
bool transfer_whole(std::size_t count, std::size_t largest, Step step) {
    for (std::size_t done = 0; done < count;) {
        const DWORD part = static_cast<DWORD>(std::min(count - done, largest));
        DWORD moved = 0;
        if (!step(done, part, moved)) return false;
        if (moved == 0) {
            SetLastError(ERROR_HANDLE_EOF);
            return false;
        }
        done += moved;
    }
    return true;
}

// Writes the whole span at the handle's own position (a pipe, a console in
// bytes, a file written in order).
inline bool write_whole(HANDLE handle, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    return transfer_whole(size, 1u << 30, [&](std::size_t done, DWORD part, DWORD& moved) {
        return WriteFile(handle, bytes + done, part, &moved, nullptr) != 0;
    });
}

constexpr DWORD largest_transfer = 1u << 30;

// Moves the whole span at `offset` of a file, reading or writing.
inline bool transfer_at(HANDLE handle, char* data, std::size_t size, std::uint64_t offset, bool write) {
    return transfer_whole(size, largest_transfer, [&](std::size_t done, DWORD part, DWORD& moved) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>((offset + done) & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
        return (write ? WriteFile(handle, data + done, part, &moved, &at)
                      : ReadFile(handle, data + done, part, &moved, &at)) != 0;
    });
}

// Sets the file's length to `size` bytes: what lies past it is cut off.
inline bool set_file_length(HANDLE handle, std::uint64_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end) != 0;
}
