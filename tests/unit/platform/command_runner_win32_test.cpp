/*
 * Checks how programs and batch hooks are started on Windows, where a child gets one command line
 * instead of a list of arguments. The first tests compare the quoting as text: one set of rules
 * for programs, which split the line themselves, and a stricter one for cmd.exe. The fixture's
 * tests then start real children, namely a probe program that reports what it received and batch
 * files, and read the files they leave. The last ones check the search along PATH and which hooks
 * may run.
 */
#include "command_runner.h"
#include "file_io.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <vector>

#include "command_line.h"
#include "process_environment.h"
#include "system_path.h"
#include "temp_dir.h"

namespace {

using arguments = std::vector<std::string>;

// What CommandLineToArgvW makes of a line, past the program's name.
arguments split_again(const std::string& line) {
    int count = 0;
    LPWSTR* parts = CommandLineToArgvW(utf8_to_wide(line).c_str(), &count);
    arguments split;
    // Starts at 1 because part 0 is the program's name, which Windows parses by simpler rules.
    for (int i = 1; i < count; ++i) split.push_back(wide_to_utf8(parts[i]));
    // CommandLineToArgvW returns the array and its strings as one block, so a single LocalFree
    // releases them.
    LocalFree(parts);
    return split;
}

// Arguments that are easily damaged on the way: empty ones, blanks, quotes, backslashes before a
// quote or at the end, text beyond ASCII, and characters that mean something to cmd.exe.
const arguments hostile = {
    "", "a b", "tab\there", "q\"uote", "trail\\", "tr ail\\", "b\\\\\"c", "\\\\server\\share\\", "\\\"",
    "\xC3\xA9\xCE\xA9\xE6\x97\xA5", "%PATH%", "&|<>^!", "\"\"", "a\\\\b", "end\\\\", " ", "\"",
};

TEST(ProgramCommandLine, ComesBackWholeThroughCommandLineToArgvW) {
    for (const std::string& program : {std::string("C:\\ARC\\PKZIP.EXE"), std::string("C:\\Program Files\\PKZIP.EXE")}) {
        EXPECT_EQ(split_again(program_command_line(program, hostile)), hostile) << program;
    }
}

struct quoting_case {
    const char* argument;
    const char* quoted;
};

TEST(ProgramCommandLine, QuotesOnlyWhatNeedsIt) {
    // Backslashes are doubled only before a quote, the closing one included. The two in b\\"c
    // become four, and a fifth escapes the quote; a\\b stays as it is. No shell reads this line,
    // so % and & need no quoting.
    const quoting_case cases[] = {
        {"Z:\\AREA\\GAME.ZIP", "Z:\\AREA\\GAME.ZIP"},
        {"", "\"\""},
        {"a b", "\"a b\""},
        {"trail\\", "trail\\"},
        {"tr ail\\", "\"tr ail\\\\\""},
        {"q\"uote", "\"q\\\"uote\""},
        {"b\\\\\"c", "\"b\\\\\\\\\\\"c\""},
        {"a\\\\b", "a\\\\b"},
        {"%PATH%&|", "%PATH%&|"},
    };
    for (const quoting_case& c : cases) {
        std::string line;
        append_program_argument(line, c.argument);
        EXPECT_EQ(line, c.quoted) << c.argument;
    }
}

TEST(BatchCommandLine, QuotesAsTheRustStandardLibrary) {
    // Here an argument goes bare only if it is made of harmless characters; blanks, cmd.exe's
    // operators and control characters bring quotes, and so does a final backslash. A quote inside
    // is doubled, not escaped with a backslash: a"b becomes "a""b".
    const quoting_case cases[] = {
        {"Z:\\AREA\\GAME.ZIP", "Z:\\AREA\\GAME.ZIP"},
        {"#$*+-./:?@\\_azAZ09", "#$*+-./:?@\\_azAZ09"},
        {"\xC3\xA9t\xC3\xA9.zip", "\xC3\xA9t\xC3\xA9.zip"},
        {"", "\"\""},
        {"trail\\", "\"trail\\\\\""},
        {"a b", "\"a b\""},
        {"a&canary&b", "\"a&canary&b\""},
        {"x^y", "\"x^y\""},
        {"e!x!", "\"e!x!\""},
        {"(p)", "\"(p)\""},
        {"s;c,m=", "\"s;c,m=\""},
        {"tick`'", "\"tick`'\""},
        {"tab\t", "\"tab\t\""},
        {"c1\xC2\x85", "\"c1\xC2\x85\""},
        {"a\"b", "\"a\"\"b\""},
        {"a\\\"b", "\"a\\\\\"\"b\""},
    };
    for (const quoting_case& c : cases) {
        std::string line;
        append_batch_argument(line, c.argument);
        EXPECT_EQ(line, c.quoted) << c.argument;
    }
}

TEST(BatchCommandLine, PutsTheScriptAndItsArgumentInOneMorePairOfQuotes) {
    // cmd.exe strips the outer pair of quotes after /c, which leaves the quoted script and its
    // argument. /d skips AutoRun commands, and /v:OFF turns off delayed expansion, so '!' stays an
    // ordinary character.
    EXPECT_EQ(batch_command_line("C:\\windows\\system32\\cmd.exe", "Z:\\BBS\\PREDIZ.BAT", "Z:\\AREA\\GAME.ZIP"),
              "C:\\windows\\system32\\cmd.exe /e:ON /v:OFF /d /c \"\"Z:\\BBS\\PREDIZ.BAT\" Z:\\AREA\\GAME.ZIP\"");
    EXPECT_EQ(batch_command_line("C:\\My Shell\\cmd.exe", "Z:\\B B\\PREDIZ.BAT", "Z:\\A&B\\G.ZIP"),
              "\"C:\\My Shell\\cmd.exe\" /e:ON /v:OFF /d /c \"\"Z:\\B B\\PREDIZ.BAT\" \"Z:\\A&B\\G.ZIP\"\"");
}

TEST(BatchCommandLine, RefusesWhatCmdWouldReadAgain) {
    const char* shell = "C:\\windows\\system32\\cmd.exe";
    // cmd.exe expands %NAME% even inside quotes, a quote can end the quoted part, and a line break
    // ends the command, so these get no command line at all. The length 13 keeps the text after
    // the embedded NUL.
    for (const std::string& argument : {std::string("Z:\\A\\%PATH%.ZIP"), std::string("Z:\\A\\a\"&canary&\".ZIP"),
                                        std::string("Z:\\A\\nl\n.ZIP"), std::string("Z:\\A\\cr\r.ZIP"),
                                        std::string("Z:\\A\\nul\0.ZIP", 13), std::string("50%")}) {
        EXPECT_FALSE(batch_command_line(shell, "Z:\\BBS\\PREDIZ.BAT", argument).has_value()) << argument;
    }
    // The script's path is held to rules of its own: no quote, no percent sign, no backslash at
    // the end, and not empty.
    for (const char* script : {"Z:\\B\"B\\PREDIZ.BAT", "Z:\\100%\\PREDIZ.BAT", "Z:\\BBS\\", ""}) {
        EXPECT_FALSE(batch_command_line(shell, script, "Z:\\A\\GAME.ZIP").has_value()) << script;
    }
}

class CommandRunnerWin32Test : public temp_dir_test {
protected:
    void SetUp() override {
        temp_dir_test::SetUp();
        const std::string own = own_program_path(nullptr).value();
        // The probe is looked for beside the test program, by the full path, with the last
        // backslash kept by the + 1.
        probe_ = own.substr(0, own.find_last_of('\\') + 1) + "args_probe.exe";
    }
    void TearDown() override {
        // The variable belongs to the whole process, and a probe started by a later test would
        // inherit it.
        SetEnvironmentVariableW(L"ZTOOLS_PROBE_HANDLE", nullptr);
        temp_dir_test::TearDown();
    }
    std::string probe_;
};

TEST_F(CommandRunnerWin32Test, StartsAProgramWithItsArgumentsAsTheyAre) {
    write_file("in.txt", "from the file\n");
    input_file input;
    ASSERT_FALSE(input.open("in.txt"));
    // The probe's first argument names its report file; the hostile ones follow, and its exit
    // status is expected to count only those.
    arguments given = {in_root("report")};
    given.insert(given.end(), hostile.begin(), hostile.end());
    command_result result = run_program(program_call{probe_, given, input.native_handle(), true});
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exit_status, static_cast<int>(hostile.size()));
    std::string expected;
    for (const std::string& argument : hostile) expected += argument + '\0';
    // Each argument ends with a NUL in the report, since none of them can contain one; after the
    // bar comes what the probe read from standard input.
    EXPECT_EQ(read_file("report"), expected + "|from the file\n");

    EXPECT_FALSE(run_program(program_call{in_root("none.exe"), {}, -1, true}).started);
}

TEST_F(CommandRunnerWin32Test, HandsOnlyTheStandardHandlesToTheChild) {
    // The handle is made inheritable on purpose. Otherwise no child could receive it, and the test
    // would pass whatever run_program does.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE marker = CreateFileW(system_path("handle-marker").c_str(), GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(marker, INVALID_HANDLE_VALUE);
    char value[32];
    // The probe learns the handle's value as hexadecimal text from its environment and reports
    // whether that handle is open in it.
    std::snprintf(value, sizeof value, "%llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(marker)));
    SetEnvironmentVariableA("ZTOOLS_PROBE_HANDLE", value);
    write_file("in.txt", "");
    input_file input;
    ASSERT_FALSE(input.open("in.txt"));
    EXPECT_TRUE(run_program(program_call{probe_, {in_root("report")}, input.native_handle(), true}).started);
    EXPECT_EQ(read_file("report"), "|not inherited");
    CloseHandle(marker);
}

TEST_F(CommandRunnerWin32Test, RunsABatchHookWithItsArgumentWholeAndNoCanary) {
    write_file("PREDIZ.BAT", "@echo [%1]> hook-out.txt\r\n@exit /b 3\r\n");
    // If cmd.exe took an & or | in a name as an operator, it would run this file from the current
    // directory and leave CANARY behind.
    write_file("canary.bat", "@echo ran> CANARY\r\n");
    const std::string hook = in_root("PREDIZ.BAT");
    const arguments names = {"Z:\\A\\a&canary&b.zip", "Z:\\A\\a|canary.zip", "Z:\\A\\x^y.zip",
                             "Z:\\A\\e!PATH!.zip", "Z:\\A\\(p) ;,=.zip", "Z:\\A\\GAME.ZIP"};
    for (const std::string& name : names) {
        command_result result = run_hook(hook, name);
        EXPECT_TRUE(result.started) << name;
        EXPECT_EQ(result.exit_status, 3) << name;
        std::string shown = read_file("hook-out.txt");
        // Searched for rather than compared, because %1 keeps the quotes around a name that needed
        // them.
        EXPECT_NE(shown.find(name), std::string::npos) << name << " -> " << shown;
    }
    for (const std::string& name : {std::string("Z:\\A\\%PATH%.zip"), std::string("Z:\\A\\q\"&canary&\".zip")}) {
        EXPECT_FALSE(run_hook(hook, name).started) << name;
    }
    EXPECT_FALSE(std::filesystem::exists("CANARY"));
}

TEST_F(CommandRunnerWin32Test, TakesTheShellFromComspecElseTheSystemsCmd) {
    write_file("PREDIZ.BAT", "@exit /b 5\r\n");
    SetEnvironmentVariableW(L"COMSPEC", nullptr);
    EXPECT_EQ(run_hook(in_root("PREDIZ.BAT"), "X.ZIP").exit_status, 5);
    // A COMSPEC that leads to no shell must not stop the hook; exit status 5 shows that the script
    // still ran.
    SetEnvironmentVariableW(L"COMSPEC", L"Z:\\nowhere\\cmd.exe");
    EXPECT_EQ(run_hook(in_root("PREDIZ.BAT"), "X.ZIP").exit_status, 5);
}

TEST_F(CommandRunnerWin32Test, FindsArchiversAlongPathNeverInTheCurrentDirectory) {
    std::filesystem::create_directories("bin");
    std::filesystem::create_directories("dos");
    write_file("bin/pkzip.exe", "MZ");
    write_file("dos/PKUNZIP.COM", "MZ");
    write_file("PKZIP.EXE", "MZ");
    std::filesystem::create_directories("other/PKUNZIP.EXE");
    // The relative entries are passed over, so the PKZIP.EXE in the current directory is not
    // taken. "other" holds a directory called PKUNZIP.EXE, which is no program, so the search goes
    // on to the .COM file. The quotes around the bin entry are removed before use.
    SetEnvironmentVariableA("PATH", (".;other;" + in_root("other") + ";\"" + in_root("bin") + "\";" + in_root("dos")).c_str());
    EXPECT_EQ(find_program_on_path("PKZIP").value_or(""), in_root("bin/pkzip.exe"));
    EXPECT_EQ(find_program_on_path("PKUNZIP").value_or(""), in_root("dos/PKUNZIP.COM"));
    // bin does hold pkzip.exe, but a relative entry depends on the current directory and is not
    // searched.
    SetEnvironmentVariableA("PATH", ".;bin");
    EXPECT_FALSE(find_program_on_path("PKZIP").has_value());
}

TEST_F(CommandRunnerWin32Test, RunsNoHookFromTheArchivesDirectory) {
    std::filesystem::create_directories("area");
    std::filesystem::create_directories("bbs");
    write_file("area/PREDIZ.BAT", "@rem\r\n");
    write_file("bbs/PREDIZ.BAT", "@rem\r\n");
    std::filesystem::create_directories("bbs/POSTDIZ.BAT");
    EXPECT_FALSE(is_runnable_hook(in_root("area/PREDIZ.BAT"), in_root("area\\")));
    // The directories are compared as places, not as text: neither the case of the letters nor an
    // added ".\" hides that the hook lies beside the archive.
    EXPECT_FALSE(is_runnable_hook(in_root("AREA/prediz.bat"), in_root("area") + "\\.\\"));
    EXPECT_TRUE(is_runnable_hook(in_root("bbs/PREDIZ.BAT"), in_root("area\\")));
    EXPECT_FALSE(is_runnable_hook(in_root("bbs/POSTDIZ.BAT"), in_root("area\\")));
    EXPECT_FALSE(is_runnable_hook(in_root("bbs/NONE.BAT"), in_root("area\\")));
}

}  // namespace
