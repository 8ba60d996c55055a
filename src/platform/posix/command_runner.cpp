// Command runner on POSIX: /bin/sh -c LINE, started with posix_spawn.
#include "command_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console.h"
#include "platform_texts.h"
#include "process_environment.h"
#include "script_text.h"
#include "wildcard.h"

// Starts programs and hooks directly, waits for them and reports how they ended, and looks
// programs up on the path. run_program and run_hook both go through spawn_and_wait, which swaps
// the signal handlers of the whole process and uses one shared flag, so two calls must not
// overlap. A shell comes in only when the system does not recognise a hook's format. Children get
// this process's environment through environ.
extern char** environ;

namespace {

// volatile sig_atomic_t is the type a signal handler may set while ordinary code reads it.
volatile sig_atomic_t interrupt_seen = 0;

void note_interrupt(int) { interrupt_seen = 1; }

// Directories usually carry execute bits too, hence the test for a regular file; stat follows
// links, so a link to a program passes.
bool is_executable_file(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// An exact spelling wins at once. Otherwise the match that sorts first by bytes is taken, so the
// order of the listing does not matter: for "lha", with "Lha" and "LHA" present, "LHA" is chosen.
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

// Starts the program and waits for it, noting Ctrl-C meanwhile: it reaches
// both the child and us, and we are not to die of it.
command_result spawn_and_wait(const char* path, const std::vector<std::string>& arguments,
                              const posix_spawn_file_actions_t* actions) {
    // Text still in our buffers would otherwise come out after the child's when both write to the
    // same place.
    std::fflush(stdout);
    std::fflush(stderr);
    command_result result;
    struct sigaction noting{}, old_int{}, old_quit{};
    // A handler rather than SIG_IGN: exec resets caught signals to their default, but ignored ones
    // would stay ignored in the child, and Ctrl-C would not stop it.
    noting.sa_handler = note_interrupt;
    sigemptyset(&noting.sa_mask);
    interrupt_seen = 0;
    sigaction(SIGINT, &noting, &old_int);
    sigaction(SIGQUIT, &noting, &old_quit);

    std::vector<char*> argv;
    // The pointers borrow from arguments, which must stay unchanged until the spawn returns.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno; 0 means the child was
    // started.
    result.error = file_error{posix_spawn(&pid, path, actions, nullptr, argv.data(), environ)};
    if (!result.error) {
        result.started = true;
        int status = 0;
        // The handlers are set without SA_RESTART, so Ctrl-C breaks off the wait; it is taken up
        // again until the child has really ended.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status)) {
            result.exit_status = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            // The shell's convention: a child ended by SIGKILL, 9, gives 137.
            result.exit_status = 128 + WTERMSIG(status);
            result.interrupted = WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGQUIT;
        }
    }
    // A child may catch Ctrl-C and exit normally; the run still counts as interrupted.
    if (interrupt_seen) result.interrupted = true;
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    return result;
}

}  // namespace

command_result run_program(const program_call& call) {
    // No shell: the arguments reach the program as they are, whatever they hold.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (call.input_handle != -1) {
        const int input = static_cast<int>(call.input_handle);
        // The child shares this file offset, so without the rewind it would start reading wherever
        // the last use stopped.
        lseek(input, 0, SEEK_SET);
        posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    }
    if (call.discard_output) posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // By convention the first argument is the program itself; the caller's own follow it.
    std::vector<std::string> arguments = {call.program};
    arguments.insert(arguments.end(), call.arguments.begin(), call.arguments.end());
    command_result result = spawn_and_wait(call.program.c_str(), arguments, &actions);
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

bool is_runnable_hook(const std::string& path, const std::string& /*archive_directory*/) {
    return is_executable_file(path) && !has_dos_line_ends(path);
}

void say_hook_not_runnable(const std::string& shown) {
    // The text shown is also the path tested here, so it has to lead to the hook from the current
    // directory.
    const bool brought_from_dos = is_executable_file(shown) && has_dos_line_ends(shown);
    console_print(stderr, brought_from_dos ? hook_dos_line_ends_text : hook_not_runnable_text, {shown, shown});
}

// A bare name gets "./" in front, so "-x" becomes "./-x" and the shell, if it is needed, cannot
// take it for an option or search the path for it.
command_result run_hook(const std::string& hook_path, const std::string& argument) {
    // Started as a program, so that one that cannot be started says why; the
    // shell runs a script without a "#!" line itself, as it always has.
    const std::string program = hook_path.find('/') == std::string::npos ? "./" + hook_path : hook_path;
    command_result result = spawn_and_wait(program.c_str(), {program, argument}, nullptr);
    if (!result.started && result.error.code == ENOEXEC) {
        // Here "sh" is the shell's own name, the hook is the script it reads, and argument becomes
        // $1. This result replaces the first one, error included.
        result = spawn_and_wait("/bin/sh", {"sh", program, argument}, nullptr);
    }
    if (!result.started) say_hook_not_started(hook_path, result.error);
    return result;
}

std::optional<std::string> find_program_on_path(const std::string& name) {
    for (const std::string& directory : path_directories()) {
        if (directory[0] != '/') continue;  // never the current directory, nor one relative to it
        // The first directory with any match wins, so another spelling in an earlier directory
        // comes before the exact name in a later one.
        if (std::optional<std::string> found = find_in_directory(directory, name)) return found;
    }
    return std::nullopt;
}
