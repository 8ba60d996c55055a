// Wildcard directory search on POSIX.
#include "directory_search.h"
#include "directory_search_parts.h"

#include <dirent.h>
#include <sys/stat.h>

#include "entry_attributes.h"
#include "path_lookup.h"
#include "file_facts.h"
#include "wildcard.h"

namespace {

// The kind the directory gives an entry as it lists it; `other` where it does not tell (DT_UNKNOWN).
entry_kind kind_listed(unsigned char type) {
    switch (type) {
    case DT_REG: return entry_kind::regular;
    case DT_DIR: return entry_kind::directory;
    case DT_LNK: return entry_kind::link;
    default: return entry_kind::other;
    }
}

}  // namespace

bool describe_entry(search_record& record, const std::string& name, std::optional<entry_kind> kind) {
    // A plain file or a directory, as the directory listed it, is told by its kind and name alone.
    if (record.detail == search_detail::kinds && (kind == entry_kind::regular || kind == entry_kind::directory)) {
        record.name = name;
        record.symbolic_link = false;
        struct stat info{};
        info.st_mode = (kind == entry_kind::regular ? S_IFREG : S_IFDIR) | S_IWUSR;
        record.attribute = entry_attributes(info, name);
        record.date = record.time = 0;
        record.size = 0;
        return true;
    }
    std::string path = record.directory + name;
    // One call for a plain entry; a link is looked at again for the file it names.
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return false;
    record.symbolic_link = S_ISLNK(info.st_mode);
    if (record.symbolic_link) stat(path.c_str(), &info);
    record.name = name;
    record.attribute = entry_attributes(info, name);
    dos_date_time stamp = dos_date_time_of(info.st_mtim.tv_sec);
    record.date = stamp.date;
    record.time = stamp.time;
    record.size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool take_matching_names(const std::string& pattern_path, search_record& record) {
    record = search_record{};
    std::string::size_type slash = pattern_path.rfind('/');
    std::string directory = slash == std::string::npos ? "" : pattern_path.substr(0, slash + 1);
    std::string pattern = slash == std::string::npos ? pattern_path : pattern_path.substr(slash + 1);
    if (!directory.empty()) {
        std::optional<std::string> real = resolve_path(directory, letter_case::any);
        if (!real) return false;
        directory = *real;
        if (directory.back() != '/') directory += '/';
    }
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) return false;
    while (dirent* entry = readdir(dir)) {
        if (!wildcard_match(pattern, entry->d_name)) continue;
        record.pending.emplace_back(entry->d_name);
        record.pending_kinds.push_back(kind_listed(entry->d_type));
    }
    closedir(dir);
    record.directory = directory;
    return true;
}
