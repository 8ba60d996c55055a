// The replacements' own names: tagged with the run key, or of the old form.
#include "replacement_names.h"

#include "path_lookup.h"

namespace {

bool all_of(std::string_view text, bool (*accepted)(char)) {
    for (char c : text) {
        if (!accepted(c)) return false;
    }
    return true;
}

bool lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool letter_or_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The prefix is hashed too, so a tag made for a temporary does not fit a record. The nonce goes in
// as its digits, not as a number: tagged_name and name_is_tagged_for must pass the same text.
std::uint64_t tag_of(std::string_view prefix, std::string_view nonce, const file_key& key, const hash_key& run_key) {
    keyed_hasher hasher(run_key);
    hasher.add(prefix.data(), prefix.size());
    hasher.add(nonce.data(), nonce.size());
    hasher.add_number(key.device);
    hasher.add_number(key.inode);
    return hasher.finish();
}

// The part after the prefix the name has: a record's own prefix first.
std::string_view suffix_of(std::string_view name) {
    // The record's prefix begins with the temporary's, so it must be tried first:
    // ".ztools-redo-abc123" would otherwise leave "redo-abc123", whose dash fits neither form.
    if (name.substr(0, record_prefix.size()) == record_prefix) return name.substr(record_prefix.size());
    if (name.substr(0, temporary_prefix.size()) == temporary_prefix) return name.substr(temporary_prefix.size());
    return {};
}

}  // namespace

std::string tagged_name(std::string_view prefix, std::uint32_t nonce, const file_key& key, const hash_key& run_key) {
    const std::string nonce_text = hex_text(nonce, nonce_digits);
    return std::string(prefix) + nonce_text + hex_text(tag_of(prefix, nonce_text, key, run_key), tag_digits);
}

bool name_is_tagged_for(std::string_view name, std::string_view prefix, const file_key& key,
                        const hash_key& run_key) {
    // The exact size comes first, so that the cuts below stay within the name: 8 + 8 + 16 = 32
    // characters for a temporary, 13 + 24 = 37 for a record.
    if (name.size() != prefix.size() + nonce_digits + tag_digits || name.substr(0, prefix.size()) != prefix) {
        return false;
    }
    const std::string_view nonce = name.substr(prefix.size(), nonce_digits);
    const std::string_view tag = name.substr(prefix.size() + nonce_digits);
    if (!all_of(nonce, lower_hex)) return false;
    return hex_text(tag_of(prefix, nonce, key, run_key), tag_digits) == tag;
}

std::string untagged_name(std::string_view prefix, std::uint64_t random) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name(prefix);
    // Base 62, lowest digit first; the - 1 leaves out the closing NUL. With 63 the remainders are
    // 1, 1, then zeros: "BBAAAAAA". The suffix always has 8 characters.
    for (std::size_t i = 0; i < longest_old_suffix; ++i, random /= sizeof letters - 1) {
        name += letters[random % (sizeof letters - 1)];
    }
    return name;
}

bool is_replacement_file(std::string_view name) {
    const std::string_view suffix = suffix_of(name);
    // The two forms cannot be confused: a tagged suffix has 24 characters, an old one 6 to 8. A
    // name with neither prefix has an empty suffix and fails both.
    if (suffix.size() == nonce_digits + tag_digits && all_of(suffix, lower_hex)) return true;
    return suffix.size() >= shortest_old_suffix && suffix.size() <= longest_old_suffix &&
           all_of(suffix, letter_or_digit);
}

bool is_record_name(std::string_view name) { return name.substr(0, record_prefix.size()) == record_prefix; }

std::string in_directory(const std::string& directory, const std::string& name) {
    if (!directory.empty() && (directory.back() == path_separator || directory.back() == '/')) {
        return directory + name;
    }
    return directory + path_separator + name;
}

namespace {

std::string::size_type last_separator(const std::string& path) {
    return path.find_last_of(path_separator == '/' ? "/" : "\\/");
}

}  // namespace

std::string name_part_of(const std::string& path) {
    const std::string::size_type separator = last_separator(path);
    // A path that ends with a separator has an empty name part.
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string directory_part_of(const std::string& path) {
    const std::string::size_type separator = last_separator(path);
    if (separator == std::string::npos) return ".";
    // The root keeps its separator: "/", "C:\\".
    if (separator == 0 || (separator == 2 && path[1] == ':')) return path.substr(0, separator + 1);
    return path.substr(0, separator);
}
