// Ends the process with the exception's code when an exception reaches no
// handler. Under wine 8 a crashed program sometimes ends with status 0; with
// this filter it ends with the code (0xC0000005 for an access violation).
#pragma once

void end_process_on_unhandled_exception();
