/*
 * Checks how programs are run on POSIX systems, how hooks are judged runnable and how archivers
 * are found along PATH. The tests start real shell scripts in a temporary directory and read the
 * outcome from the exit status and from the files those scripts leave there. Scripts get their
 * execute bit from chmod after they are written.
 */
#include "command_runner.h"
#include "file_io.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_dir.h"

namespace {

// Whether the C library's posix_spawn says that a program could not be
// started: under qemu-user the child is a plain fork, whose failed exec
// never reaches the caller.
bool spawn_reports_a_failed_start() {
    char name[] = "/nonexistent/program";
    char* argv[] = {name, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, name, nullptr, nullptr, argv, environ) != 0) return true;
    // The child was started after all, so it is reaped here and leaves no zombie.
    waitpid(pid, nullptr, 0);
    return false;
}

class CommandRunnerPosixTest : public temp_dir_test {
protected:
    // A shell line, run as a program: what the runner does for a hook or an archiver.
    static command_result shell(const std::string& line) { return run_program({"/bin/sh", {"-c", line}, -1, false}); }
};

TEST_F(CommandRunnerPosixTest, WaitsAndReturnsTheExitStatus) {
    EXPECT_EQ(shell("exit 3").exit_status, 3);
    // The file is made after the pause, so finding it below shows that run_program waited for the
    // child to end.
    command_result slow = shell("sleep 0.2; touch late");
    EXPECT_TRUE(slow.started);
    EXPECT_EQ(slow.exit_status, 0);
    EXPECT_TRUE(std::filesystem::exists("late"));
}

TEST_F(CommandRunnerPosixTest, InheritsEnvironmentAndDirectory) {
    setenv("ZTOOLS_TEST_VALUE", "v", 1);
    EXPECT_EQ(shell("test \"$ZTOOLS_TEST_VALUE\" = v && touch here").exit_status, 0);
    EXPECT_TRUE(std::filesystem::exists(root_ + "/here"));
}

TEST_F(CommandRunnerPosixTest, ReportsAnInterrupt) {
    command_result result = shell("kill -INT $$");
    EXPECT_TRUE(result.interrupted);
    // 130 is 128 plus 2, the number of SIGINT. Death by another signal, such as SIGTERM, does not
    // count as an interrupt.
    EXPECT_EQ(result.exit_status, 130);
    EXPECT_FALSE(shell("kill -TERM $$").interrupted);
}

TEST_F(CommandRunnerPosixTest, StartsAProgramWithItsArgumentsAsTheyAre) {
    // The script writes each argument followed by '|', so argument borders show in the file, and
    // copies its standard input to another file.
    write_file("show", "#!/bin/sh\nprintf '%s|' \"$@\" > args\ncat > input\necho to-stdout\n");
    chmod("show", 0755);
    write_file("in.txt", "from the file\n");
    input_file input;
    ASSERT_FALSE(input.open("in.txt"));
    // Had a shell read this argument, a command substitution would create CANARY and the blanks
    // and the newline would split it.
    const std::string hostile = "a b'c\"$(touch CANARY)`touch CANARY`;&|*\n-x";
    program_call call{root_ + "/show", {"-z", hostile, ""}, input.native_handle(), true};
    command_result result = run_program(call);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exit_status, 0);
    // The last two bars are the end of the hostile argument and the whole of the empty one.
    EXPECT_EQ(read_file("args"), "-z|" + hostile + "||");
    EXPECT_EQ(read_file("input"), "from the file\n");
    EXPECT_FALSE(std::filesystem::exists("CANARY"));

    write_file("fails", "#!/bin/sh\nexit 5\n");
    chmod("fails", 0755);
    program_call failing{root_ + "/fails", {}, -1, false};
    EXPECT_EQ(run_program(failing).exit_status, 5);

    // GTEST_SKIP returns from the test, so the check that depends on a reported start failure has
    // to come last.
    if (!spawn_reports_a_failed_start()) {
        GTEST_SKIP() << "posix_spawn reports no failed start here (qemu-user runs its child as a plain fork)";
    }
    program_call missing{root_ + "/none", {}, -1, true};
    EXPECT_FALSE(run_program(missing).started);
}

TEST_F(CommandRunnerPosixTest, AHookWithCrLfLineEndsMayNotRun) {
    struct hook_case {
        const char* label;
        std::string text;
        bool runnable;
    };
    // The end of the first line decides. After "#!/bin/sh" a CR would become part of the
    // interpreter's name, and in a plain script part of the last word. Later lines are not judged,
    // as the case with an empty first line shows, and binary content is let through. Its literal
    // needs an explicit length because it holds NUL bytes.
    const hook_case cases[] = {
        {"a script of LF lines", "#!/bin/sh\necho ok\n", true},
        {"without a #! line", "echo ok\n", true},
        {"CR LF after #!", "#!/bin/sh\r\necho ok\r\n", false},
        {"CR LF without a #! line", "echo ok >> log\r\n", false},
        {"a CR inside the first line only", "echo a\rb\n", true},
        {"no line end at all", "echo ok", true},
        {"an empty first line", "\necho ok\r\n", true},
        {"a binary whose first line ends with CR", std::string("\x7f" "ELF\x02\x01\x01\0\0\r\n", 12), true},
        {"empty", "", true},
    };
    for (const hook_case& c : cases) {
        write_file("HOOK.BAT", c.text);
        chmod("HOOK.BAT", 0755);
        EXPECT_EQ(is_runnable_hook("HOOK.BAT", "area/"), c.runnable) << c.label;
    }
    // Past the first 4 KiB it is taken for no text.
    write_file("HOOK.BAT", std::string(5000, 'x') + "\r\n");
    EXPECT_TRUE(is_runnable_hook("HOOK.BAT", "area/"));
    write_file("HOOK.BAT", "echo ok\r\n");
    chmod("HOOK.BAT", 0644);
    EXPECT_FALSE(is_runnable_hook("HOOK.BAT", "area/"));
}

TEST_F(CommandRunnerPosixTest, FindsProgramsAlongPathInAnyCase) {
    std::filesystem::create_directories("bin");
    std::filesystem::create_directories("other");
    write_file("bin/PkZip", "#!/bin/sh\n");
    chmod("bin/PkZip", 0755);
    write_file("other/PKUNZIP", "not executable");
    write_file("PKUNZIP", "#!/bin/sh\n");
    chmod("PKUNZIP", 0755);
    const char* saved = getenv("PATH");
    // Copied before setenv below, which may invalidate the pointer that getenv returned.
    std::string old_path = saved ? saved : "";
    // The empty first entry and "." both mean the current directory and are passed over, so the
    // executable PKUNZIP there is not found, and the one in "other" lacks the execute bit. PKZIP
    // is found as bin/PkZip and returned in its spelling on disk.
    setenv("PATH", (":.:" + root_ + "/other:" + root_ + "/bin").c_str(), 1);
    EXPECT_EQ(find_program_on_path("PKZIP").value_or(""), root_ + "/bin/PkZip");
    EXPECT_FALSE(find_program_on_path("PKUNZIP").has_value());
    setenv("PATH", old_path.c_str(), 1);
}

}  // namespace
