// Test driver: runs one archive operation on an archive, as the programs would,
// with FILE_ID.DIZ in the current directory as the working file, and prints
// "ok" or the failure's reason; after an extraction, a second line gives what
// it found. Exit status 0 when it succeeded.
#include <cstdio>
#include <cstring>
#include <string>

#include "archive_operations.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: archive_tool extract|extract-listed|probe|comment|add ARCHIVE\n");
        return 2;
    }
    const archivers tools = find_archivers();
    const std::string operation = argv[1];
    const std::string archive = argv[2];
    operation_result result;
    if (operation == "extract") result = extract_description(tools, archive, extraction::to_working_file);
    else if (operation == "extract-listed") result = extract_description(tools, archive, extraction::to_working_file_listed);
    else if (operation == "probe") result = extract_description(tools, archive, extraction::probe);
    else if (operation == "comment") result = set_comment_from_description(tools, archive, {});
    else if (operation == "add") result = add_description(tools, archive, {});
    else return 2;
    std::printf("%s\n", result.ok ? "ok" : result.reason().c_str());
    if (operation.rfind("extract", 0) == 0 || operation == "probe") {
        static const char* const statuses[] = {"extracted", "absent", "unreadable", "damaged_archive", "working_file_error"};
        std::printf("status %s\n", statuses[static_cast<int>(result.status)]);
    }
    return result.interrupted ? 130 : result.ok ? 0 : 1;
}
