// The current directory's lock on Windows: a second run excluded, nothing else.
#include "directory_lock.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "directory_search.h"
#include "file_facts.h"
#include "file_io.h"
#include "file_replacement.h"
#include "file_time.h"
#include "path_lookup.h"
#include "system_path.h"
#include "temp_dir.h"

namespace {

class DirectoryLockWin32Test : public temp_dir_test {};

TEST_F(DirectoryLockWin32Test, TheDirectoryLockExcludesASecondRunOnly) {
    bool waited = false;
    // The callback reports a wait. Nobody else holds the directory here, so it must not run. The
    // lock lives to the end of the test, so everything below happens under it.
    directory_lock lock = lock_current_directory([&waited] { waited = true; });
    ASSERT_TRUE(lock.held());
    EXPECT_FALSE(waited);
    // Stands in for the second run. FILE_ADD_FILE counts as write access and writing is not
    // shared, so two such handles cannot coexist; FILE_FLAG_BACKUP_SEMANTICS is what lets
    // CreateFileW open a directory at all.
    const HANDLE second = CreateFileW(system_path(".").c_str(), FILE_ADD_FILE | SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    EXPECT_EQ(second, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // Meanwhile the directory is searched and written as ever.
    write_file("new.zip", "z");
    search_record record;
    EXPECT_TRUE(find_first(in_root("*.*"), record));
    EXPECT_EQ(record.name, "new.zip");
    // delete_file gives back an error, so false means that the file was removed.
    EXPECT_FALSE(delete_file("new.zip"));
}

}  // namespace
