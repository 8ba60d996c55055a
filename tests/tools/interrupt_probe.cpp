// Test driver: with the interrupt handlers installed, prints "ready" and then
// makes and removes the working file FILE_ID.DIZ of the current directory
// without end. An interrupt must end it with no working file left, whatever
// moment of the making it meets.
#include <cstdio>

#include "archive_operations.h"
#include "file_io.h"
#include "file_facts.h"
#include "interrupts.h"

int program_main(int, char**) {
    install_interrupt_handlers(description_file_name);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        stream_output working_file;
        if (!working_file.create(description_file_name)) {
            working_file.write("Made\r\n", 6);
            working_file.close();
        }
        delete_file(description_file_name);
    }
}
