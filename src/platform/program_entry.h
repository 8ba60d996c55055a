// The programs' entry point. The platform's own (main on POSIX, wmain on
// Windows, where the arguments arrive in UTF-16) hands the arguments on as
// UTF-8 text to program_main, which each program defines. One implementation
// per platform (posix/ and win32/program_entry.cpp), beside the requests that every
// program answers alike (program_entry.cpp).
#pragma once

int program_main(int argc, char** argv);

// What a lone "--help", "-h" or "/?", or "--version", asks of any program; a
// path that merely looks so ("./--help") is no request.
enum class standard_request { none, help, version };
standard_request standard_request_of(int argc, char** argv);

// The version of the programs, as --version shows it ("1.4.0").
extern const char program_version[];
