// Writes through a null pointer, so that the tests can see a crash fail its
// run: with the unhandled-exception filter, and with "bare" without it (then
// only wine's report on standard error tells the runner of the crash).
#include <cstring>

#include "unhandled_exit.h"

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "bare") != 0)
        end_process_on_unhandled_exception();
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}
