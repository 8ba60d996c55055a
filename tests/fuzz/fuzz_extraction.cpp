// Fuzz target: the built-in reading of FILE_ID.DIZ over any archive bytes,
// as the listers ask it (every format, told from the bytes), and as ZTAG
// does (ZIP alone). It must give a description within the bound or none,
// and write no file.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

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
        byte_vector text;
        std::time_t modified = 0;
        archive_file archive("A.ZIP");
        archive.open(lock_mode::shared);
        operation_result result = builtin_read_description(archive, formats, text, &modified);
        if (result.ok != (result.status == extraction_status::extracted)) std::abort();
        if (!result.ok && !text.empty()) std::abort();
        if (text.size() > max_description_size) std::abort();
        if (entries_here() != 1) std::abort();
    }
    unlink("A.ZIP");
    return 0;
}
