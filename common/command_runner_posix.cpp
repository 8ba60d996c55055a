// Command runner on POSIX: /bin/sh -c LINE, started with posix_spawn.
#include "command_runner.h"

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "file_services.h"
#include "wildcard.h"

extern char** environ;

namespace {

volatile sig_atomic_t interrupt_seen = 0;

void note_interrupt(int) { interrupt_seen = 1; }

bool is_executable_file(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> find_in_directory(const std::string& directory, const std::string& name) {
    std::string exact = directory + "/" + name;
    if (is_executable_file(exact)) return exact;
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return std::nullopt;
    std::optional<std::string> best;
    while (dirent* entry = readdir(dir)) {
        std::string candidate = entry->d_name;
        if (!equal_ignoring_ascii_case(candidate, name) || (best && candidate >= *best)) continue;
        if (is_executable_file(directory + "/" + candidate)) best = candidate;
    }
    closedir(dir);
    if (!best) return std::nullopt;
    return directory + "/" + *best;
}

}  // namespace

command_result run_command(const std::string& line) {
    std::fflush(stdout);
    std::fflush(stderr);
    command_result result;

    // While the shell runs, Ctrl-C reaches both it and us: note it instead of dying.
    struct sigaction noting{}, old_int{}, old_quit{};
    noting.sa_handler = note_interrupt;
    sigemptyset(&noting.sa_mask);
    interrupt_seen = 0;
    sigaction(SIGINT, &noting, &old_int);
    sigaction(SIGQUIT, &noting, &old_quit);

    const char* argv[] = {"sh", "-c", line.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) == 0) {
        result.started = true;
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status)) {
            result.exit_status = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            result.exit_status = 128 + WTERMSIG(status);
            result.interrupted = WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGQUIT;
        }
    }
    if (interrupt_seen) result.interrupted = true;
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    return result;
}

bool is_runnable_hook(const std::string& path) { return is_executable_file(path); }

command_result run_hook(const std::string& hook_path, const std::string& argument) {
    // The shell runs a script without a "#!" line itself, as it always has.
    const std::string program = hook_path.find('/') == std::string::npos ? "./" + hook_path : hook_path;
    return run_command(shell_quote(program) + " " + shell_quote(argument));
}

std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::optional<std::string> find_program_on_path(const std::string& name) {
    for (const std::string& directory : path_directories()) {
        if (directory[0] != '/') continue;  // never the current directory, nor one relative to it
        if (std::optional<std::string> found = find_in_directory(directory, name)) return found;
    }
    return std::nullopt;
}
