// on_desktop NAME COMMAND...: runs the command on the desktop NAME (made if
// it does not exist yet) and exits with its status. Windows are found by
// class on one desktop, and the front window is one per desktop, so tests on
// two desktops of one Wine session never see each other's windows. A process
// started from the command inherits its desktop, and a second on_desktop with
// the same name joins it: a test's player and host meet there.
#include <windows.h>

#include "kill_on_close_job.h"

#include <cstdio>
#include <cwchar>
#include <vector>

namespace {

// The command line after the first COUNT arguments, as it was written.
const wchar_t* AfterArguments(const wchar_t* line, int count)
{
    for (int skipped = 0; skipped < count; ++skipped) {
        while (*line == L' ' || *line == L'\t')
            ++line;
        bool quoted = false;
        while (*line && (quoted || (*line != L' ' && *line != L'\t'))) {
            if (*line == L'"')
                quoted = !quoted;
            ++line;
        }
    }
    while (*line == L' ' || *line == L'\t')
        ++line;
    return line;
}

int Fail(const char* what)
{
    std::fprintf(stderr, "on_desktop: %s, error %lu\n", what, GetLastError());
    return 127;
}

}

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: on_desktop NAME COMMAND [ARGUMENT...]\n");
        return 2;
    }
    HDESK desktop = CreateDesktopW(argv[1], nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    if (!desktop)
        return Fail("cannot make the desktop");
    HANDLE job = KillOnCloseJob();
    if (!job)
        return Fail("cannot make the job for the command");

    // CreateProcessW may write into the command line.
    const wchar_t* rest = AfterArguments(GetCommandLineW(), 2);
    std::vector<wchar_t> command(rest, rest + std::wcslen(rest) + 1);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.lpDesktop = argv[1];
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
            &startup, &process))
        return Fail("cannot start the command");
    if (!AssignProcessToJobObject(job, process.hProcess)) {
        TerminateProcess(process.hProcess, 127);
        return Fail("cannot put the command in its job");
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    // The test's own time-out bounds this wait: it kills the launcher, and
    // the job then ends the command.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 127;
    if (!GetExitCodeProcess(process.hProcess, &status))
        return Fail("cannot read the command's exit status");
    return static_cast<int>(status);
}
