// The platforms' common part of an area's files: what is opened, and when (E2).
#include "area_entry.h"

#include <cerrno>

file_error area_file::open(const area_directory& directory, const std::string& name, bool write) {
    close();
    entry_facts facts;
    if (file_error error = directory.look(name, facts)) return error;
    // A FIFO or a device is never opened: its opening alone may block or act.
    if (!regular_file(facts)) return file_error{EINVAL};
    if (file_error error = open_handle(directory, name, write)) return error;
    // The open file is looked at again: the name may stand for another one by now.
    const std::optional<entry_facts> opened = facts_of_open(handle_);
    if (!opened || !regular_file(*opened)) {
        close();
        return file_error{EINVAL};
    }
    facts_ = *opened;
    return {};
}
