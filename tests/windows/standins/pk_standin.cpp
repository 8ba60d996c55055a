// Test stand-in for PKZIP and PKUNZIP on Windows, by the name it is started
// under. It checks the command line and the standard input that the programs
// give an archiver, then does the work with archive_tool's built-in archiver
// (ZTOOLS_STANDIN_ARCHIVER names archive_tool.exe):
//   PKUNZIP [-o] ARCHIVE FILE_ID.DIZ   extracts (the programs leave no earlier file)
//   PKZIP -z ARCHIVE                   sets the comment from standard input
//   PKZIP -uz ARCHIVE FILE_ID.DIZ      adds the file, comment from standard input
// Each call is logged to ZTOOLS_WRAPPER_LOG as "NAME ARGUMENTS" if it is set.
// archive_tool's "ok" goes to our standard output, which the programs send to NUL.
#include <string>
#include <vector>

#include "standin.h"

namespace {

const wchar_t description[] = L"FILE_ID.DIZ";

std::wstring upper_base_name(std::wstring path) {
    path = path.substr(path.find_last_of(L"\\/") + 1);
    path = path.substr(0, path.find_last_of(L'.'));
    for (wchar_t& c : path) c = static_cast<wchar_t>(towupper(c));
    return path;
}

std::string read_handle(HANDLE handle) {
    std::string data;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(handle, buffer, sizeof buffer, &got, nullptr) && got > 0) data.append(buffer, got);
    return data;
}

std::string read_file(const wchar_t* name) {
    HANDLE file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "(no " + utf8(name) + ")";
    std::string data = read_handle(file);
    CloseHandle(file);
    return data;
}

int archive_tool(const std::wstring& operation, const std::wstring& archive) {
    // Without the stand-ins along PATH, archive_tool uses the built-in archiver.
    SetEnvironmentVariableW(L"PATH", system_directory().c_str());
    const std::wstring tool = environment_value(L"ZTOOLS_STANDIN_ARCHIVER");
    return run_and_wait(tool, quote_argument(tool) + L" " + operation + L" " + quote_argument(archive));
}

int fail(const char* why) {
    const std::string line = std::string("archiver stand-in: ") + why + "\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    return 16;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring name = upper_base_name(own_path());
    const std::vector<std::wstring> args(argv + 1, argv + argc);
    std::wstring logged = name;
    for (const std::wstring& arg : args) logged += L" " + arg;
    append_log(L"ZTOOLS_WRAPPER_LOG", utf8(logged));

    if (name == L"PKUNZIP") {
        const bool overwrite = !args.empty() && args[0] == L"-o";
        const std::size_t first = overwrite ? 1 : 0;
        if (args.size() != first + 2 || args[first + 1] != description) return fail("unexpected arguments");
        return archive_tool(L"extract", args[first]);
    }
    if (name != L"PKZIP") return fail("started under an unknown name");
    const bool add = args.size() == 3 && args[0] == L"-uz" && args[2] == description;
    if (!add && !(args.size() == 2 && args[0] == L"-z")) return fail("unexpected arguments");
    if (read_handle(GetStdHandle(STD_INPUT_HANDLE)) != read_file(description)) {
        return fail("standard input is not FILE_ID.DIZ");
    }
    return archive_tool(add ? L"add" : L"comment", args[1]);
}
