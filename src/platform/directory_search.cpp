// The platforms' common part of the directory search: the names taken when
// it starts, sorted in byte order and yielded one by one, or given as names.
#include "directory_search.h"
#include "directory_search_parts.h"

#include <algorithm>

#include "file_facts.h"

namespace {

// The names that match, without the directory's own entries, sorted.
bool take_sorted_names(const std::string& pattern_path, search_record& record) {
    if (!take_matching_names(pattern_path, record)) return false;
    std::vector<std::string>& names = record.pending;
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& name) { return name == "." || name == ".."; }),
                names.end());
    std::sort(names.begin(), names.end());
    return true;
}

}  // namespace

bool find_first(const std::string& pattern_path, search_record& record) {
    return take_sorted_names(pattern_path, record) && find_next(record);
}

std::vector<std::string> matching_names(const std::string& pattern_path) {
    search_record record;
    if (!take_sorted_names(pattern_path, record)) return {};
    return record.pending;
}

void describe_open_file(search_record& record, const entry_facts& facts) {
    const dos_date_time stamp = dos_date_time_of(static_cast<std::time_t>(facts.modified_seconds));
    record.date = stamp.date;
    record.time = stamp.time;
    record.size = facts.size;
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
