#include "watcher.h"
#include "output.h"
#include "win32/kill_on_close_job.h"
#include "worker_records.h"

#include "script.h"

#include <cstdio>

namespace {

const DWORD kPollMs = 10;
// After the worker has gone, the records it wrote are read to their end.
const DWORD kRecordsDrainMs = 2000;

CRITICAL_SECTION lock;
WorkerState state;
DWORD callStart = 0;
HANDLE worker = nullptr;
std::string unreadable; // a record that was none, for the report
// What the worker's processes wrote to their standard output and error, which
// is the plug-in's alone: the host's report goes to handles of its own.
int pluginOutputLines = 0;
const int kMostPluginLinesShown = 10;
// Set by Ctrl-C before it ends the worker: the worker's end is then the
// interruption's to report, not the main thread's.
volatile LONG interrupted = 0;

class Locked {
public:
    Locked() { EnterCriticalSection(&lock); }
    ~Locked() { LeaveCriticalSection(&lock); }
};

// Calls each(line) for every line read from the pipe until it closes, its
// line feed dropped; a last line without one is given when withTail.
template <class Each>
void ReadLines(HANDLE pipe, bool withTail, Each each)
{
    std::string partial;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        partial.append(buffer, got);
        std::string::size_type newline;
        while ((newline = partial.find('\n')) != std::string::npos) {
            std::string line = partial.substr(0, newline);
            partial.erase(0, newline + 1);
            each(line);
        }
    }
    if (withTail && !partial.empty())
        each(partial);
}

DWORD WINAPI ReadRecords(LPVOID pipe)
{
    // A record is whole only with its line feed.
    ReadLines(static_cast<HANDLE>(pipe), false, [](const std::string& record) {
        Locked locked;
        if (!ApplyRecord(record, &state) && unreadable.empty())
            unreadable = record;
        else if (record.compare(0, 5, "call ") == 0)
            callStart = GetTickCount();
    });
    return 0;
}

void SayPluginLine(const std::string& line)
{
    std::string text = line;
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    int count;
    {
        Locked locked;
        count = ++pluginOutputLines;
    }
    if (count <= kMostPluginLinesShown)
        Say("host: the plug-in wrote to standard output or error: \"%s\"\n", Printable(text, 120).c_str());
    else if (count == kMostPluginLinesShown + 1)
        Say("host: the plug-in wrote more lines to standard output or error; they are not shown\n");
}

// A plug-in has no console of its own in a host: whatever it writes there
// is a fault, shown as its own, never as a line of the report.
DWORD WINAPI ReadPluginOutput(LPVOID pipe)
{
    ReadLines(static_cast<HANDLE>(pipe), true, SayPluginLine);
    return 0;
}

// The summary from the worker's counts, with the plug-in's output as one
// plug-in fault more.
std::string WatchedSummary()
{
    Tally counted = state.tally;
    if (pluginOutputLines > 0)
        ++counted.pluginFaults;
    return Summary(counted);
}

// Quotes an argument as the C runtime reads it back: backslashes double
// only before a quote.
std::wstring Quoted(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    std::wstring::size_type backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

HANDLE Inheritable(DWORD which)
{
    HANDLE handle = GetStdHandle(which);
    HANDLE copy = nullptr;
    if (!handle || handle == INVALID_HANDLE_VALUE
        || !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

// "WinSta0\\Default": the window station and desktop of the calling thread.
std::wstring DesktopName()
{
    wchar_t station[256] = L"";
    wchar_t desktop[256] = L"";
    DWORD size = 0;
    if (!GetUserObjectInformationW(GetProcessWindowStation(), UOI_NAME, station, sizeof station, &size)
        || !GetUserObjectInformationW(GetThreadDesktop(GetCurrentThreadId()), UOI_NAME, desktop, sizeof desktop, &size))
        return L"";
    return std::wstring(station) + L"\\" + desktop;
}

// The worker's own words for a run cut short, or what its end tells.
std::string WhatHappened(DWORD exitCode)
{
    if (!state.lastWords.empty())
        return state.lastWords;
    char code[64];
    std::snprintf(code, sizeof code, "%s 0x%08lX", ExceptionName(exitCode), exitCode);
    // A process ended by an exception it did not survive ends with its code.
    bool exception = (exitCode & 0xC0000000ul) == 0xC0000000ul;
    std::string how = exception ? std::string("ended by ") + code : "status " + std::to_string(exitCode);
    if (state.call.empty())
        return "host: the worker process ended before it loaded the plug-in (" + how + ")";
    // The worker names a crash itself; a crash it did not see went past its
    // crash report (a handler of the plug-in's own ended the process).
    if (state.inCall && exception)
        return "host: the plug-in crashed in " + CallAndLine(state.call, state.line) + ": the process ended by "
            + code + ", and the host's crash report never came (did the plug-in set a crash handler of its own?)";
    if (state.inCall)
        return "host: the plug-in ended the process in " + CallAndLine(state.call, state.line) + " (" + how + ")";
    return "host: the plug-in ended the process between calls, on a thread of its own, after "
        + CallAndLine(state.call, state.line) + " (" + how + ")";
}

[[noreturn]] void EndWorkerAndRun(const std::string& lastWords)
{
    TerminateProcess(worker, 1);
    WaitForSingleObject(worker, 5000);
    std::string summary;
    {
        Locked locked;
        summary = WatchedSummary();
    }
    SayLastLines(lastWords, summary);
    EndProcessNow(1);
}

BOOL WINAPI ReportInterruption(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    InterlockedExchange(&interrupted, 1);
    EndWorkerAndRun("host: interrupted; the run is cut short");
}

// A pipe from the worker to the watcher: the write end is the worker's to
// inherit, the read end the watcher's alone.
bool PipeToWatcher(HANDLE* readEnd, HANDLE* writeEnd)
{
    SECURITY_ATTRIBUTES inherit = { sizeof inherit, nullptr, TRUE };
    if (!CreatePipe(readEnd, writeEnd, &inherit, 0))
        return false;
    SetHandleInformation(*readEnd, HANDLE_FLAG_INHERIT, 0);
    return true;
}

}

std::string Milliseconds(DWORD ms)
{
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

int WatchWorker(const std::vector<std::wstring>& arguments, DWORD callTimeoutMs)
{
    InitializeCriticalSection(&lock);
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    HANDLE pluginRead = nullptr;
    HANDLE pluginWrite = nullptr;
    if (!PipeToWatcher(&readEnd, &writeEnd) || !PipeToWatcher(&pluginRead, &pluginWrite)) {
        Complain("host: cannot make the worker's pipe (Windows error %lu)\n", GetLastError());
        return 1;
    }
    // The report's own handles, named to the worker; its standard ones are
    // the plug-in's.
    HANDLE reportOut = Inheritable(STD_OUTPUT_HANDLE);
    HANDLE reportErr = Inheritable(STD_ERROR_HANDLE);
    std::wstring self(32768, L'\0');
    self.resize(GetModuleFileNameW(nullptr, &self[0], static_cast<DWORD>(self.size())));
    std::wstring commandLine = Quoted(self) + L" " + kWorkerOption + L" "
        + std::to_wstring(static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(writeEnd))) + L" "
        + std::to_wstring(static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(reportOut))) + L" "
        + std::to_wstring(static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(reportErr)));
    for (const std::wstring& argument : arguments)
        commandLine += L" " + Quoted(argument);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // On this process's desktop, where the player it drives is.
    std::wstring desktop = DesktopName();
    if (!desktop.empty())
        startup.lpDesktop = &desktop[0];
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = Inheritable(STD_INPUT_HANDLE);
    startup.hStdOutput = pluginWrite;
    // A handle of its own, to the same pipe: closing one is not closing both.
    HANDLE pluginError = nullptr;
    DuplicateHandle(GetCurrentProcess(), pluginWrite, GetCurrentProcess(), &pluginError, 0, TRUE,
        DUPLICATE_SAME_ACCESS);
    startup.hStdError = pluginError ? pluginError : pluginWrite;
    // The worker ends with this process, however it ends.
    HANDLE job = KillOnCloseJob();
    SetConsoleCtrlHandler(ReportInterruption, TRUE);
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(self.c_str(), &commandLine[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
            &startup, &started)) {
        Complain("host: cannot start its worker process (Windows error %lu)\n", GetLastError());
        return 1;
    }
    worker = started.hProcess;
    if (job)
        AssignProcessToJobObject(job, worker);
    ResumeThread(started.hThread);
    CloseHandle(started.hThread);
    CloseHandle(writeEnd);
    for (HANDLE handle : { startup.hStdInput, pluginWrite, pluginError, reportOut, reportErr })
        if (handle)
            CloseHandle(handle);
    HANDLE reader = CreateThread(nullptr, 0, ReadRecords, readEnd, 0, nullptr);
    HANDLE pluginReader = CreateThread(nullptr, 0, ReadPluginOutput, pluginRead, 0, nullptr);

    while (WaitForSingleObject(worker, kPollMs) == WAIT_TIMEOUT) {
        std::string late;
        {
            Locked locked;
            if (state.inCall && !state.boxShown && !state.over && GetTickCount() - callStart >= callTimeoutMs)
                late = "host: " + CallAndLine(state.call, state.line) + " did not return within "
                    + Milliseconds(callTimeoutMs);
        }
        if (!late.empty())
            EndWorkerAndRun(late);
    }
    if (interrupted) {
        // The handler prints the last lines and ends the process.
        for (;;)
            Sleep(INFINITE);
    }
    WaitForSingleObject(reader, kRecordsDrainMs);
    // A process the plug-in started may hold the pipe open: not for long.
    WaitForSingleObject(pluginReader, kRecordsDrainMs);
    DWORD exitCode = 0;
    GetExitCodeProcess(worker, &exitCode);
    Locked locked;
    if (!unreadable.empty())
        Complain("host: the worker wrote a record that is none: \"%s\"\n", unreadable.c_str());
    if (state.over && !state.withSummary)
        return state.status;
    if (state.over && state.lastWords.empty()) {
        SayLastLines("", WatchedSummary());
        // The worker has said so of its own lines; this is the summary's.
        if (OutputLost() && state.status == 0)
            ComplainOfLostOutput();
        return OutputLost() || pluginOutputLines > 0 ? 1 : state.status;
    }
    SayLastLines(WhatHappened(exitCode), WatchedSummary());
    return 1;
}
