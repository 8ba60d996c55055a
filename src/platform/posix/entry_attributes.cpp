// The MS-DOS attribute bits of a POSIX directory entry.
#include "entry_attributes.h"

#include "file_facts.h"

std::uint8_t entry_attributes(const struct stat& info, const std::string& name) {
    std::uint8_t attributes = 0;
    if (S_ISDIR(info.st_mode)) attributes |= attribute_directory;
    else if (S_ISREG(info.st_mode)) attributes |= attribute_archive;
    else attributes |= attribute_system;
    if ((info.st_mode & S_IWUSR) == 0) attributes |= attribute_read_only;
    if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= attribute_hidden;
    return attributes;
}
