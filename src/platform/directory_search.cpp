// The platforms' common part of the directory search: the names taken when
// it starts, sorted in byte order and yielded one by one, or given as names.
#include "directory_search.h"
#include "directory_search_parts.h"

#include <algorithm>

#include "file_facts.h"

namespace {

// The names that match, without the directory's own entries, sorted, each with its kind where it is known.
bool take_sorted_names(const std::string& pattern_path, search_record& record) {
    if (!take_matching_names(pattern_path, record)) return false;
    const bool kinds = record.pending_kinds.size() == record.pending.size();
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < record.pending.size(); ++i) {
        if (record.pending[i] != "." && record.pending[i] != "..") order.push_back(i);
    }
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return record.pending[a] < record.pending[b]; });
    std::vector<std::string> names;
    std::vector<entry_kind> sorted_kinds;
    for (std::size_t i : order) {
        names.push_back(std::move(record.pending[i]));
        if (kinds) sorted_kinds.push_back(record.pending_kinds[i]);
    }
    record.pending = std::move(names);
    record.pending_kinds = std::move(sorted_kinds);
    return true;
}

}  // namespace

bool find_first(const std::string& pattern_path, search_record& record, search_detail detail) {
    if (!take_sorted_names(pattern_path, record)) return false;
    record.detail = detail;
    return find_next(record);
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
    const search_detail detail = record.detail;
    record.detail = search_detail::full;
    const bool found = describe_entry(record, name, std::nullopt);
    record.detail = detail;
    return found;
}

bool find_next(search_record& record) {
    while (record.next < record.pending.size()) {
        const std::size_t at = record.next++;
        const std::optional<entry_kind> kind =
            at < record.pending_kinds.size() ? std::optional<entry_kind>(record.pending_kinds[at]) : std::nullopt;
        if (describe_entry(record, record.pending[at], kind)) return true;
    }
    return false;
}
