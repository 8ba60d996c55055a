// Test driver: runs one archive operation on an archive, as the programs would,
// with FILE_ID.DIZ in the current directory as the working file, and prints
// "ok" or the failure's reason; after an extraction, a second line gives what
// it found. Exit status 0 when it succeeded.
#include <cstdio>
#include <cstring>
#include <string>

#include "archive_operations.h"

namespace {

const char* status_name(extraction_status status) {
    switch (status) {
    case extraction_status::extracted: return "extracted";
    case extraction_status::absent: return "absent";
    case extraction_status::unreadable: return "unreadable";
    case extraction_status::damaged_archive: return "damaged_archive";
    case extraction_status::cannot_open: return "cannot_open";
    case extraction_status::working_file_error: return "working_file_error";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: archive_tool extract|extract-listed|probe|comment|add ARCHIVE\n");
        return 2;
    }
    const archivers tools = find_archivers();
    const std::string operation = argv[1];
    // Opened without its lock: the archiver stand-ins run it while the program that started them holds it.
    archive_file archive(argv[2]);
    archive.open(std::nullopt);
    operation_result result;
    if (operation == "extract") result = extract_description(tools, archive, extraction::to_working_file);
    else if (operation == "extract-listed") result = extract_description(tools, archive, extraction::to_working_file_listed);
    else if (operation == "probe") result = extract_description(tools, archive, extraction::probe);
    else if (operation == "comment") result = set_comment_from_description(tools, archive, {});
    else if (operation == "add") result = add_description(tools, archive, {});
    else return 2;
    std::printf("%s\n", result.ok ? "ok" : result.reason().bytes().c_str());
    if (operation.rfind("extract", 0) == 0 || operation == "probe") {
        std::printf("status %s\n", status_name(result.status));
    }
    return result.interrupted ? 130 : result.ok ? 0 : 1;
}
