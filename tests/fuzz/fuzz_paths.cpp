// Fuzz target: full paths over a made-up set of DOS drives and over the POSIX
// drive, and wildcard matching.
#include <cstdlib>
#include <string>

#include "dos_path.h"
#include "wildcard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    drive_environment dos;
    dos.current_drive = "C:";
    dos.current_directories["C:"] = "\\BBS\\FILES";
    dos.current_directories["D:"] = "";
    drive_environment posix;
    posix.separator = '/';
    posix.current_directories[""] = "/srv/bbs";
    posix.max_length = 4095;
    for (const drive_environment* env : {&dos, &posix}) {
        std::optional<std::string> full = full_path(input, *env);
        if (!full) continue;
        if (full->size() > env->max_length) std::abort();
        // A full path holds no doubled separator after its start, and no "." or
        // ".." component (a network path's server and share are as written).
        if (full->find(std::string(2, env->separator), 1) != std::string::npos) std::abort();
        const bool network = full->size() >= 2 && (*full)[0] == env->separator && (*full)[1] == env->separator;
        std::string framed = *full + env->separator;
        if (network) framed.clear();
        if (framed.find(std::string(1, env->separator) + "." + env->separator) != std::string::npos) std::abort();
        if (framed.find(std::string(1, env->separator) + ".." + env->separator) != std::string::npos) std::abort();
        // Forming it again changes nothing.
        if (full_path(*full, *env) != full) std::abort();
        split_path_result parts = split_path(*full);
        if (parts.drive.size() + parts.directory.size() > full->size()) std::abort();
    }
    const std::string::size_type cut = input.find('\0');
    if (cut != std::string::npos) {
        const std::string pattern = input.substr(0, cut);
        const std::string name = input.substr(cut + 1);
        bool matched = wildcard_match(pattern, name);
        if (!has_wildcards(pattern) && matched != equal_ignoring_ascii_case(pattern, name) &&
            pattern.find('.') == std::string::npos && name.find('.') == std::string::npos) {
            std::abort();
        }
        if (!wildcard_match("*.*", name) && name != "") std::abort();
    }
    return 0;
}
