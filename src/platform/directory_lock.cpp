// What the programs say while they wait for the current directory's lock.
#include "directory_lock.h"

#include "console.h"
#include "path_lookup.h"

void say_waiting_for_directory() {
    console_print(stderr, "Attente: un autre programme travaille dans ce r\x82pertoire (%s)\n",
                  {platform_full_path("").value_or(".")});
}
