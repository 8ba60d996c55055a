// The programs' entry point. The platform's own (main on POSIX, wmain on
// Windows, where the arguments arrive in UTF-16) hands the arguments on as
// UTF-8 text to program_main, which each program defines. One implementation
// per platform (program_entry_posix.cpp).
#pragma once

int program_main(int argc, char** argv);
