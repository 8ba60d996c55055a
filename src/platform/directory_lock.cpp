// What the programs say while they wait for the current directory's lock.
#include "directory_lock.h"

#include "console.h"
#include "platform_texts.h"
#include "path_lookup.h"

void say_waiting_for_directory() {
    console_print(stderr, waiting_for_directory_text, {platform_full_path("").value_or(".")});
}
