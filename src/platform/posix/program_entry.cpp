// The entry point on POSIX: the arguments are the system's bytes.
#include "program_entry.h"

int main(int argc, char** argv) { return program_main(argc, argv); }
