// The entry point on POSIX: the arguments are the system's bytes. The C
// library's heap keeps what a run frees for the next archive rather than
// giving it back to the system after each (a rewrite's compressor alone
// takes some 260 KiB, over the library's usual trim threshold of 128 KiB).
#include "program_entry.h"

#include <cstdlib>  // the C library's own macros, __GLIBC__ among them

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr int heap_kept = 1 << 20;

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, heap_kept);
#endif
    return program_main(argc, argv);
}
