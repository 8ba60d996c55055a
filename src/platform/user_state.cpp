// The run key: read, or made once and read, and looked for once per process.
#include "user_state.h"

// Turns a state directory into the run key, making the key file on a first run; user_run_key does
// this once and keeps the outcome for the process.
std::optional<hash_key> run_key_in(const std::string& state_directory, step_failure* why) {
    std::uint8_t bytes[hash_key_size];
    bool missing = false;
    bool read = read_key_file(state_directory, bytes, why, missing);
    if (!read && missing) {
        if (step_failure failed = make_key_file(state_directory)) {
            if (why) *why = failed;
            return std::nullopt;
        }
        read = read_key_file(state_directory, bytes, why, missing);
    }
    if (!read) return std::nullopt;
    hash_key key;
    // Little-endian: the first eight bytes fill k0 with bytes[0] lowest, so 01 followed by seven
    // zeros gives k0 = 1.
    for (int i = 7; i >= 0; --i) {
        key.k0 = (key.k0 << 8) | bytes[i];
        key.k1 = (key.k1 << 8) | bytes[8 + i];
    }
    return key;
}

std::optional<hash_key> user_run_key(step_failure* why) {
    static bool looked = false;
    static std::optional<hash_key> key;
    static step_failure failed;
    if (!looked) {
        // Set before the search, so a failure is remembered too.
        looked = true;
        if (std::optional<std::string> directory = user_state_directory(&failed)) key = run_key_in(*directory, &failed);
    }
    if (why && !key) *why = failed;
    return key;
}
