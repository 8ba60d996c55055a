// What the programs say while they wait for the current directory's lock,
// and what a run tells the programs it starts about the locks it holds.
#include "directory_lock.h"

#include <cstdio>
#include <cinttypes>

#include "console.h"
#include "platform_texts.h"
#include "path_lookup.h"
#include "process_environment.h"

namespace {

constexpr const char* run_variable = "ZTOOLS_RUN";

std::string key_text(const file_key& key) {
    return std::to_string(key.device) + ":" + std::to_string(key.inode);
}

}  // namespace

void say_waiting_for_directory() {
    console_print(stderr, waiting_for_directory_text, {platform_full_path("").value_or(".")});
}

void tell_started_programs(const file_key& directory, const std::optional<file_key>& held) {
    std::string value = "pid=" + std::to_string(own_process_id()) + " directory=" + key_text(directory);
    if (held) value += " file=" + key_text(*held);
    set_environment_value(run_variable, value);
}

std::optional<starting_run> starting_run_of_this_program() {
    const std::optional<std::string> value = environment_value(run_variable);
    if (!value) return std::nullopt;
    std::uint64_t pid = 0;
    file_key directory, file;
    int consumed = 0;
    if (std::sscanf(value->c_str(), "pid=%" SCNu64 " directory=%" SCNu64 ":%" SCNu64 "%n", &pid, &directory.device,
                    &directory.inode, &consumed) != 3) {
        return std::nullopt;
    }
    starting_run run;
    run.directory = directory;
    const std::string rest = value->substr(static_cast<std::size_t>(consumed));
    if (std::sscanf(rest.c_str(), " file=%" SCNu64 ":%" SCNu64, &file.device, &file.inode) == 2) run.file = file;
    if (!is_ancestor_process(pid)) return std::nullopt;
    return run;
}
