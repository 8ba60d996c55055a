// Test helper: makes a drive letter for a Unix directory, or removes it, as
// winecfg does, through wine's mount manager:
//   define_drive LETTER UNIX-DIRECTORY      define_drive LETTER
// A link put into the prefix's dosdevices by hand reaches the files at once,
// but GetLogicalDrives lists the drives that the mount manager knows, which
// it learns at the wine session's start or from this request.
#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <string>

#include "standin.h"

namespace {

// Wine's own request (IOCTL_MOUNTMGR_DEFINE_UNIX_DRIVE), laid out as wine 8 reads it.
const DWORD define_unix_drive = CTL_CODE('m', 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);

struct unix_drive {
    ULONG size;
    ULONG type;
    ULONG fs_type;
    DWORD serial;
    ULONGLONG unix_dev;
    WCHAR letter;
    USHORT mount_point_offset;
    USHORT device_offset;
    USHORT label_offset;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2 || argc > 3) return 2;
    const std::string directory = argc == 3 ? utf8(argv[2]) : std::string();
    std::string request(sizeof(unix_drive) + directory.size() + 1, '\0');
    unix_drive drive{};
    drive.size = static_cast<ULONG>(request.size());
    drive.type = directory.empty() ? DRIVE_NO_ROOT_DIR : DRIVE_FIXED;
    drive.letter = argv[1][0];
    drive.mount_point_offset = directory.empty() ? 0 : static_cast<USHORT>(sizeof(unix_drive));
    std::memcpy(request.data(), &drive, sizeof drive);
    std::memcpy(request.data() + sizeof drive, directory.data(), directory.size());

    HANDLE manager = CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (manager == INVALID_HANDLE_VALUE) return 1;
    DWORD returned = 0;
    const BOOL done = DeviceIoControl(manager, define_unix_drive, request.data(), static_cast<DWORD>(request.size()),
                                      nullptr, 0, &returned, nullptr);
    CloseHandle(manager);
    return done ? 0 : 1;
}
