// The filter writes one line naming the code, then ends the process at once:
// after an access violation nothing else in it can be trusted to run.
#include "unhandled_exit.h"

#include <windows.h>

#include <cstdio>

namespace {

LONG WINAPI end_with_code(EXCEPTION_POINTERS* exception)
{
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    char line[64];
    const int length = std::snprintf(line, sizeof line, "unhandled exception 0x%08lX\n",
                                     static_cast<unsigned long>(code));
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(length), &written, nullptr);
    TerminateProcess(GetCurrentProcess(), code);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void end_process_on_unhandled_exception()
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(end_with_code);
}
