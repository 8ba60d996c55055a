// What the command runners of both platforms say alike.
#include "command_runner.h"

#include "console.h"
#include "platform_texts.h"
#include "path_lookup.h"

void say_hook_not_started(const std::string& hook_path, file_error error) {
    console_print(stderr, hook_not_started_text,
                  {platform_full_path(hook_path).value_or(hook_path), error_text(error)});
}
