// ZTAG's command line: the file specification, the file list and the
// switches /F and /D, read into the run's options.
#pragma once

#include <string>

#include "ztag_run.h"

struct command_line {
    std::string typed_spec;   // the file specification as typed, which is searched
    bool usage_asked = false; // /? as the first argument
};

// Reads the arguments into `options`. The second argument is the list,
// unless it is /F or /D (in any case) and no file of that name exists: then
// it is that switch, and the list is the default one. From the third on,
// every argument is a switch; one that looks like a switch but is none
// (-f, /X) is said on standard error and ignored, any other text ignored.
command_line read_command_line(int argc, char** argv, run_options& options);
