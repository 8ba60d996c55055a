// The run key, looked for once per process.
#include "user_state.h"

std::optional<hash_key> user_run_key(step_failure* why) {
    static bool looked = false;
    static std::optional<hash_key> key;
    static step_failure failed;
    if (!looked) {
        looked = true;
        if (std::optional<std::string> directory = user_state_directory(&failed)) key = run_key_in(*directory, &failed);
    }
    if (why && !key) *why = failed;
    return key;
}
