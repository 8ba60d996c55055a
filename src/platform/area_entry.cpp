// The platforms' common part of an area's files: what is opened, and when.
#include "area_entry.h"

#include <cerrno>

file_error area_file::open(const area_directory& directory, const std::string& name, bool write) {
    close();
    entry_facts facts;
    if (file_error error = directory.look(name, facts)) return error;
    // A FIFO or a device is never opened: its opening alone may block or act.
    if (!facts.regular) return file_error{EINVAL};
    if (file_error error = open_handle(directory, name, write)) return error;
    // The open file is looked at again: the name may stand for another one by now.
    if (!facts_.regular) {
        close();
        return file_error{EINVAL};
    }
    return {};
}
