// The start of every run.
#include "run_start.h"

#include <cstdlib>

#include "archive_operations.h"
#include "exit_status.h"
#include "interrupts.h"
#include "working_file.h"

run_start start_of_run(const std::function<std::string()>& checks) {
    // Read before this run's own lock tells its own programs about itself.
    const std::optional<starting_run> starter = starting_run_of_this_program();
    // From here on the area is read and the working file used: one run at a time in this directory.
    run_start run{lock_current_directory(say_waiting_for_directory), std::nullopt};
    if (starter) run.file_held_by_starter = starter->file;
    const std::string directory = checks();
    if (!run.lock.under_starting_run()) {
        if (!settle_found_working_file()) std::exit(exit_working_file_error);
        recover_interrupted_changes(directory.empty() ? "." : directory);
    }
    install_interrupt_handlers();
    return run;
}
