// libarchive tells its failures by text only, in English; the words looked
// for below are those of its RAR, RAR 5, 7z and CAB readers (3.6).
#include "libarchive_errors.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "format_texts.h"

namespace libarchive_glue {
namespace {

constexpr std::size_t shortened_length = 60;

bool mentions_any(const std::string& text, std::initializer_list<const char*> words) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* word : words) {
        if (lower.find(word) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

std::string shortened_error(const std::string& libarchive_error) {
    std::string text = libarchive_error.substr(0, shortened_length);
    while (!text.empty() && (text.back() == '.' || text.back() == ' ' || text.back() == '\n')) text.pop_back();
    return text.empty() ? formats::member_damaged_text : text;
}

std::string member_failure_reason(const std::string& libarchive_error) {
    if (mentions_any(libarchive_error, {"crc", "checksum"})) return formats::member_damaged_crc_text;
    if (mentions_any(libarchive_error, {"encrypt", "crypto", "password"})) return formats::member_encrypted_text;
    if (mentions_any(libarchive_error, {"unsupported", "not supported", "unavailable", "unknown codec", "unexpected codec"})) {
        return formats::method_unsupported_text;
    }
    return formats::member_damaged_text;
}

}  // namespace libarchive_glue
