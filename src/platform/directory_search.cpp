// The platforms' common part of the directory search: the names taken when
// it starts, sorted in byte order and yielded one by one, or given as names.
#include "directory_search.h"
#include "directory_search_parts.h"

#include <algorithm>

bool find_first(const std::string& pattern_path, search_record& record) {
    if (!take_matching_names(pattern_path, record)) return false;
    std::sort(record.pending.begin(), record.pending.end());
    return find_next(record);
}

std::vector<std::string> matching_names(const std::string& pattern_path) {
    search_record record;
    if (!take_matching_names(pattern_path, record)) return {};
    std::sort(record.pending.begin(), record.pending.end());
    return record.pending;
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
