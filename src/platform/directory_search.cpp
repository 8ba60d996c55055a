// The platforms' common part of the directory search: the names taken when
// it starts, sorted in byte order and yielded one by one.
#include "directory_search.h"
#include "directory_search_parts.h"

#include <algorithm>

bool begin_yielding(search_record& record, const std::string& directory) {
    std::sort(record.pending.begin(), record.pending.end());
    record.directory = directory;
    return find_next(record);
}

bool refresh_entry(search_record& record) {
    const std::string name = record.name;
    return describe_entry(record, name);
}

bool find_next(search_record& record) {
    while (record.next < record.pending.size()) {
        const std::string& name = record.pending[record.next++];
        if (describe_entry(record, name)) return true;
    }
    return false;
}
