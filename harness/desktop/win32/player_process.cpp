#include "player_process.h"
#include "kill_on_close_job.h"
#include "paths.h"
#include "windows_text.h"
#include "wait_for.h"

#include <stdexcept>

PlayerProcess::PlayerProcess(const std::wstring& arguments)
{
    Start(BesideProgram(L"" PLAYER_FILE_NAME), arguments);
    isPlayer = true;
}

PlayerProcess::PlayerProcess(const std::wstring& program, const std::wstring& arguments)
{
    Start(program, arguments);
}

void PlayerProcess::Start(const std::wstring& program, const std::wstring& arguments)
{
    // A path of MAX_PATH letters or more starts only in its short form, in
    // a working folder of that form.
    std::wstring launched = Launchable(program);
    path = launched;
    std::wstring command = L"\"" + launched + L"\" " + arguments;
    std::wstring folder = launched.substr(0, launched.find_last_of(L"\\/") + 1);
    job = KillOnCloseJob();
    if (!job)
        throw std::runtime_error("cannot make a job for the player, error " + std::to_string(GetLastError()));
    // Its own output would only mix with the test's: it goes nowhere.
    SECURITY_ATTRIBUTES inherit = { sizeof inherit, nullptr, TRUE };
    HANDLE nowhere = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nowhere;
    BOOL started = CreateProcessW(launched.c_str(), &command[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
        folder.empty() ? nullptr : folder.c_str(), &startup, &process);
    DWORD error = GetLastError();
    CloseHandle(nowhere);
    if (!started)
        throw std::runtime_error("cannot start " + Utf8(command) + ": " + WindowsErrorText(error));
    if (!AssignProcessToJobObject(job, process.hProcess)) {
        TerminateProcess(process.hProcess, 1);
        throw std::runtime_error("cannot put the player in its job, error " + std::to_string(GetLastError()));
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
}

PlayerProcess::~PlayerProcess()
{
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
        TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, static_cast<DWORD>(waits::kProcessEnds.count()));
    CloseHandle(process.hProcess);
    CloseHandle(job);
}

HWND PlayerProcess::WaitForWindow(const char* className)
{
    HWND found = nullptr;
    bool ended = false;
    auto made = [&] {
        HWND window = FindWindowA(className, nullptr);
        DWORD owner = 0;
        if (window && GetWindowThreadProcessId(window, &owner) && owner == process.dwProcessId)
            found = window;
        // A program that has ended makes no window: waiting on would only
        // delay the word of it.
        ended = !found && WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
        return found != nullptr || ended;
    };
    bool done = WaitFor(made, waits::kProcessStarts);
    if (found)
        return found;
    // Named, since another program in the stand-in player's place (a file
    // copied over it, say) is what a user most likely meets here.
    std::string what = Utf8(path);
    if (done && ended) {
        DWORD status = 0;
        GetExitCodeProcess(process.hProcess, &status);
        throw std::runtime_error(what + " ended, with status " + std::to_string(status)
            + ", without making a window of class " + className
            + (isPlayer ? ": is it the stand-in player of this release?" : ""));
    }
    throw std::runtime_error(what + " made no window of class " + className + " within "
        + std::to_string(waits::kProcessStarts.count() / 1000) + " s");
}

bool PlayerProcess::WaitForExit()
{
    return WaitForSingleObject(process.hProcess, static_cast<DWORD>(waits::kProcessEnds.count())) == WAIT_OBJECT_0;
}
