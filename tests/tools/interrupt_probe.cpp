// Test driver: with the interrupt handlers installed, prints "ready" and then
// makes and removes the working file FILE_ID.DIZ of the current directory
// without end, as the programs do. An interrupt must end it with no working
// file left, whatever moment of the making it meets.
#include <cstdio>

#include "interrupts.h"
#include "working_file.h"

int program_main(int, char**) {
    install_interrupt_handlers();
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        write_working_file("Made\r\n", 6, std::nullopt);
        remove_working_file();
    }
}
