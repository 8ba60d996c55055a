// The user's own state, kept outside every file area: a directory for the
// user alone ($XDG_STATE_HOME/ztools, else ~/.local/state/ztools on POSIX;
// %LOCALAPPDATA%\ztools on Windows) and in it the key of the user's runs,
// 16 random bytes made once (mode 0600). A run checks with that key what an
// earlier run left in an area, so that nobody who can write an area, but
// cannot read the key, can make a file that a run takes for its own.
// One implementation per platform (posix/ and win32/user_state.cpp) beside
// the common part (user_state.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "file_io.h"
#include "keyed_hash.h"

// The state directory, made (for the user alone) when it is missing; a
// failure naming it when it cannot be had or is not the user's alone.
std::optional<std::string> user_state_directory(step_failure* why = nullptr);

// The key of the user's runs, made once and read from then on; the same
// value for the whole process. A failure naming the key file when there is
// none to be had (no state directory, a key file that is not the user's
// alone): the run then believes nothing that needs the key.
std::optional<hash_key> user_run_key(step_failure* why = nullptr);

// The key in `state_directory`, made there when there is none: what
// user_run_key reads, every time anew (user_state.cpp).
std::optional<hash_key> run_key_in(const std::string& state_directory, step_failure* why = nullptr);

// The platform's part: the key file's bytes when it is the user's alone
// (`missing` tells that there is none), and the making of one.
bool read_key_file(const std::string& state_directory, std::uint8_t (&bytes)[hash_key_size], step_failure* why,
                   bool& missing);
step_failure make_key_file(const std::string& state_directory);
