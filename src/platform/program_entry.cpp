// The requests that every program answers alike.
#include "program_entry.h"

#include <cstring>

const char program_version[] = ZTOOLS_VERSION;

standard_request standard_request_of(int argc, char** argv) {
    if (argc != 2) return standard_request::none;
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "/?") == 0) {
        return standard_request::help;
    }
    if (std::strcmp(argv[1], "--version") == 0) return standard_request::version;
    return standard_request::none;
}
