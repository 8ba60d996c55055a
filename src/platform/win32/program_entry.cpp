// The entry point on Windows: wmain takes the arguments in UTF-16 (main's
// would be in the ANSI code page, with every other character lost) and
// hands them on as UTF-8.
#include "program_entry.h"

#include <windows.h>

#include <string>
#include <vector>

#include "system_path.h"

int wmain(int argc, wchar_t** argv) {
    // A drive without a disk fails its call instead of showing a dialog box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(wide_to_utf8(argv[i]));
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return program_main(argc, pointers.data());
}
