// Fuzz target: the built-in extraction of FILE_ID.DIZ over any archive bytes,
// as the listers ask it (every format, told from the bytes), and as ZTAG
// does (ZIP alone). It must leave either a complete FILE_ID.DIZ or nothing,
// and no other file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "builtin_archiver.h"
#include "fuzz_support.h"

// libarchive (7z, RAR, CAB) asks malloc for as much as a header claims and
// fails the archive when it gets nothing, as outside the fuzzer; the
// sanitizer's allocator fails such a request here too instead of stopping.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enter_work_directory();
    std::FILE* archive = std::fopen("A.ZIP", "wb");
    if (archive == nullptr) std::abort();
    std::fwrite(data, 1, size, archive);
    std::fclose(archive);
    for (description_formats formats : {description_formats::any, description_formats::zip_only}) {
        operation_result result = builtin_extract_description("A.ZIP", extraction::overwrite, formats);
        struct stat info;
        const bool extracted = stat("FILE_ID.DIZ", &info) == 0;
        if (extracted != result.ok) std::abort();
        if (extracted && static_cast<std::size_t>(info.st_size) > max_description_size) std::abort();
        if (entries_here() != (extracted ? 2 : 1)) std::abort();
        unlink("FILE_ID.DIZ");
    }
    unlink("A.ZIP");
    return 0;
}
