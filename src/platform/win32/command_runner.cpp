// Command runner on Windows: archivers started directly with CreateProcessW,
// hooks as batch files through %COMSPEC% /c (cmd.exe when COMSPEC is not
// set). The child inherits only the three standard handles it is given.
#include "command_runner.h"

#include <windows.h>

#include <atomic>
#include <cstdio>

#include "ascii_case.h"
#include "command_line.h"
#include "win32_error.h"
#include "console.h"
#include "platform_texts.h"
#include "dos_path.h"
#include "path_lookup.h"
#include "file_facts.h"
#include "process_environment.h"
#include "system_path.h"

namespace {

std::atomic<bool> interrupt_seen{false};

// Ctrl-C reaches the child and us alike; while the child runs we only note it.
BOOL WINAPI note_interrupt(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    interrupt_seen = true;
    return TRUE;
}

// A handle that the child may inherit: a copy of one of ours, else the null device.
class child_handle {
public:
    child_handle() = default;
    ~child_handle() {
        if (handle_ != nullptr) CloseHandle(handle_);
    }
    child_handle(const child_handle&) = delete;
    child_handle& operator=(const child_handle&) = delete;

    // `access` is the null device's, for a standard handle that we lack.
    bool copy(HANDLE ours, DWORD access) {
        if (ours != nullptr && ours != INVALID_HANDLE_VALUE &&
            DuplicateHandle(GetCurrentProcess(), ours, GetCurrentProcess(), &handle_, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
            return true;
        }
        handle_ = nullptr;
        return open(L"\\\\.\\NUL", access);
    }
    bool open(const std::wstring& path, DWORD access) {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        const HANDLE opened =
            CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        handle_ = opened == INVALID_HANDLE_VALUE ? nullptr : opened;
        return handle_ != nullptr;
    }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_ = nullptr;
};

// Starts `application` with `line` and the three handles, and waits for it.
command_result start_and_wait(const std::string& application, const std::string& line, const child_handle& in,
                              const child_handle& out, const child_handle& err) {
    std::fflush(stdout);
    std::fflush(stderr);
    command_result result;
    HANDLE inherited[3] = {in.get(), out.get(), err.get()};
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::string attribute_memory(size, '\0');
    auto attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_memory.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
        result.error = last_file_error();
        return result;
    }
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = inherited[0];
    startup.StartupInfo.hStdOutput = inherited[1];
    startup.StartupInfo.hStdError = inherited[2];
    startup.lpAttributeList = attributes;
    // Only these handles reach the child: not the directory's lock, nor any file of ours.
    if (UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited,
                                  nullptr, nullptr)) {
        std::wstring wide_line = utf8_to_wide(line);
        PROCESS_INFORMATION process{};
        interrupt_seen = false;
        SetConsoleCtrlHandler(note_interrupt, TRUE);
        if (CreateProcessW(utf8_to_wide(application).c_str(), wide_line.data(), nullptr, nullptr, TRUE,
                           EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &startup.StartupInfo, &process)) {
            result.started = true;
            WaitForSingleObject(process.hProcess, INFINITE);
            DWORD code = 0;
            GetExitCodeProcess(process.hProcess, &code);
            result.exit_status = static_cast<int>(code);
            result.interrupted = code == STATUS_CONTROL_C_EXIT;
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        } else {
            result.error = last_file_error();
        }
        SetConsoleCtrlHandler(note_interrupt, FALSE);
        if (interrupt_seen) result.interrupted = true;
    } else {
        result.error = last_file_error();
    }
    DeleteProcThreadAttributeList(attributes);
    return result;
}

command_result start_with_our_handles(const std::string& application, const std::string& line) {
    child_handle in, out, err;
    in.copy(GetStdHandle(STD_INPUT_HANDLE), GENERIC_READ);
    out.copy(GetStdHandle(STD_OUTPUT_HANDLE), GENERIC_WRITE);
    err.copy(GetStdHandle(STD_ERROR_HANDLE), GENERIC_WRITE);
    return start_and_wait(application, line, in, out, err);
}

bool is_regular_file(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(system_path(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// The command shell: COMSPEC, read afresh, else the system's cmd.exe (never one found along PATH).
std::string command_shell() {
    const DWORD size = GetEnvironmentVariableW(L"COMSPEC", nullptr, 0);
    if (size > 1) {
        std::wstring value(size, L'\0');
        value.resize(GetEnvironmentVariableW(L"COMSPEC", value.data(), size));
        const std::string shell = wide_to_utf8(value);
        if (is_regular_file(shell)) return shell;
    }
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    return wide_to_utf8(std::wstring(system, length < MAX_PATH ? length : 0)) + "\\cmd.exe";
}

// Whether the two paths name the same directory, however each is spelled.
bool same_directory(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION info[2];
    const std::string* paths[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        const HANDLE handle = CreateFileW(system_path(*paths[i]).c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        const bool known = handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info[i]);
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        if (!known) return equal_ignoring_ascii_case(a, b);
    }
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

}  // namespace

command_result run_program(const program_call& call) {
    // No shell: the arguments reach the program as they are, whatever they hold.
    child_handle in, out, err;
    HANDLE input = call.input_handle == -1 ? GetStdHandle(STD_INPUT_HANDLE) : reinterpret_cast<HANDLE>(call.input_handle);
    if (call.input_handle != -1) {
        LARGE_INTEGER start{};
        SetFilePointerEx(input, start, nullptr, FILE_BEGIN);
    }
    const bool opened = in.copy(input, GENERIC_READ);
    if (!opened) return command_result{};
    if (call.discard_output) out.open(L"\\\\.\\NUL", GENERIC_WRITE);
    else out.copy(GetStdHandle(STD_OUTPUT_HANDLE), GENERIC_WRITE);
    err.copy(GetStdHandle(STD_ERROR_HANDLE), GENERIC_WRITE);
    return start_and_wait(call.program, program_command_line(call.program, call.arguments), in, out, err);
}

bool is_runnable_hook(const std::string& path, const std::string& archive_directory) {
    if (!is_regular_file(path)) return false;
    const std::optional<std::string> full = platform_full_path(path);
    if (!full) return false;
    const split_path_result parts = split_path(*full);
    return !same_directory(parts.drive + parts.directory, archive_directory);
}

void say_hook_not_runnable(const std::string& shown) {
    console_print(stderr, hook_not_runnable_text, {shown});
}

command_result run_hook(const std::string& hook_path, const std::string& argument) {
    const std::string script = platform_full_path(hook_path).value_or(hook_path);
    const std::string shell = command_shell();
    const std::optional<std::string> line = batch_command_line(shell, script, argument);
    if (!line) {
        console_print(stderr, hook_path_not_passed_text, {script, argument});
        return command_result{};
    }
    command_result result = start_with_our_handles(shell, *line);
    if (!result.started) say_hook_not_started(script, result.error);
    return result;
}

std::optional<std::string> find_program_on_path(const std::string& name) {
    for (const std::string& directory : path_directories()) {
        // Never the current directory, nor one relative to it or to a drive's current directory.
        const bool absolute = (has_drive_letter(directory) && directory.size() > 2 && is_separator(directory[2])) ||
                              (directory.size() > 2 && is_separator(directory[0]) && is_separator(directory[1]));
        if (!absolute) continue;
        const std::string stem = directory + (is_separator(directory.back()) ? "" : "\\") + name;
        for (const char* extension : {".EXE", ".COM"}) {
            const std::string candidate = stem + extension;
            if (is_regular_file(candidate)) return resolve_path(candidate, letter_case::any).value_or(candidate);
        }
    }
    return std::nullopt;
}
