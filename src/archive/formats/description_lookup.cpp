// The description member's name rule.
#include "description_lookup.h"

bool is_description_name(std::string_view stored_name) {
    constexpr std::string_view wanted = "FILE_ID.DIZ";
    if (stored_name.size() != wanted.size()) return false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        char c = stored_name[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != wanted[i]) return false;
    }
    return true;
}
