#include "watcher.h"
#include "output.h"
#include "paths.h"
#include "win32/crash_words.h"
#include "win32/kill_on_close_job.h"
#include "run_verdict.h"
#include "worker_records.h"

#include "script.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const DWORD kPollMs = 10;
// After the worker has gone, the records it wrote are read to their end.
const DWORD kRecordsDrainMs = 2000;

CRITICAL_SECTION lock;
WorkerState state;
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

// The most of a line that is kept: a longer one is given as soon as it is
// that long, cut there, and the rest of it, up to its line feed, is dropped
// as it comes (no record, and no line shown, is that long).
const std::string::size_type kLongestLineKept = 65536;

// Calls each(line) for every line read from the pipe until it closes, its
// line feed dropped and cut to kLongestLineKept bytes; a last line without
// one is given when withTail. Each byte is looked at once, however long the
// lines.
template <class Each>
void ReadLines(HANDLE pipe, bool withTail, Each each)
{
    std::string partial;
    bool given = false; // the line in progress was given, cut short
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        const char* at = buffer;
        const char* end = buffer + got;
        while (at < end) {
            const char* newline = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
            const char* stop = newline ? newline : end;
            if (!given) {
                partial.append(at, std::min<size_t>(static_cast<size_t>(stop - at), kLongestLineKept - partial.size()));
                if (partial.size() == kLongestLineKept) {
                    each(partial);
                    given = true;
                }
            }
            if (!newline)
                break;
            if (!given)
                each(partial);
            partial.clear();
            given = false;
            at = newline + 1;
        }
    }
    if (withTail && !given && !partial.empty())
        each(partial);
}

DWORD WINAPI ReadRecords(LPVOID pipe)
{
    // A record is whole only with its line feed.
    ReadLines(static_cast<HANDLE>(pipe), false, [](const std::string& record) {
        Locked locked;
        if (!ApplyRecord(record, &state, GetTickCount()) && unreadable.empty())
            unreadable = record;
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
// plug-in fault more, and a record that was none as another (only a
// plug-in that wrote on the worker's pipe makes one, or a host gone wrong).
std::string WatchedSummary()
{
    Tally counted = state.tally;
    if (pluginOutputLines > 0)
        ++counted.pluginFaults;
    if (!unreadable.empty())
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

// An empty standard input for the worker, whatever the host's own is (a
// terminal, a pipe left open): a read of it ends at once.
HANDLE EmptyInput()
{
    SECURITY_ATTRIBUTES inherit = { sizeof inherit, nullptr, TRUE };
    HANDLE empty = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
        nullptr);
    return empty == INVALID_HANDLE_VALUE ? nullptr : empty;
}

struct ScriptFeed {
    HANDLE pipe;
    std::string bytes;
};

// Writes the script to the worker's pipe, and closes it: the worker reads
// it whole at its start, so the pipe's size never holds this up for long.
DWORD WINAPI FeedScript(LPVOID feed)
{
    ScriptFeed* script = static_cast<ScriptFeed*>(feed);
    const char* at = script->bytes.data();
    std::string::size_type left = script->bytes.size();
    DWORD written = 0;
    while (left > 0 && WriteFile(script->pipe, at, static_cast<DWORD>(std::min<std::string::size_type>(left, 65536)),
                           &written, nullptr)) {
        at += written;
        left -= written;
    }
    CloseHandle(script->pipe);
    return 0;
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

// Under Wine, the first window on a desktop starts that desktop's own
// process (explorer.exe /desktop), and it takes the standard handles of the
// process whose window started it, for as long as the desktop lives. Were
// that the worker, the plug-in's output pipe would never end, and every run
// would wait out the drain. So the watcher makes the desktop first, with no
// standard handles to give. On Windows the desktop's process is there
// already, and this changes nothing.
void MakeTheDesktopWithNoHandlesToGive()
{
    const DWORD kWhich[] = { STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE };
    HANDLE was[3];
    for (int i = 0; i < 3; ++i) {
        was[i] = GetStdHandle(kWhich[i]);
        SetStdHandle(kWhich[i], nullptr);
    }
    GetDesktopWindow();
    for (int i = 0; i < 3; ++i)
        SetStdHandle(kWhich[i], was[i]);
}

// The worker's own words for a run cut short, or what its end tells.
std::string WhatHappened(DWORD exitCode)
{
    if (!state.lastWords.empty())
        return state.lastWords;
    std::string code = ExceptionText(exitCode);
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

// A pipe between the worker and the watcher: the end the worker uses is its
// to inherit (the write end, or with workerReads the read end), the other
// end the watcher's alone.
bool WorkerPipe(HANDLE* readEnd, HANDLE* writeEnd, bool workerReads = false)
{
    SECURITY_ATTRIBUTES inherit = { sizeof inherit, nullptr, TRUE };
    if (!CreatePipe(readEnd, writeEnd, &inherit, 0))
        return false;
    SetHandleInformation(workerReads ? *writeEnd : *readEnd, HANDLE_FLAG_INHERIT, 0);
    return true;
}

}

std::string Milliseconds(DWORD ms)
{
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

void WatchInterruptions()
{
    InitializeCriticalSection(&lock);
    SetConsoleCtrlHandler(ReportInterruption, TRUE);
}

int WatchWorker(const std::vector<std::wstring>& arguments, DWORD callTimeoutMs, const WorkerScript& script)
{
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    HANDLE pluginRead = nullptr;
    HANDLE pluginWrite = nullptr;
    // The script's pipe: the read end the worker's, the write end this one's
    // (the feeding thread's, which outlives this call).
    ScriptFeed* feed = new ScriptFeed { nullptr, script.bytes };
    HANDLE scriptRead = nullptr;
    MakeTheDesktopWithNoHandlesToGive();
    if (!WorkerPipe(&readEnd, &writeEnd) || !WorkerPipe(&pluginRead, &pluginWrite)
        || (script.given && !WorkerPipe(&scriptRead, &feed->pipe, true))) {
        Complain("host: cannot make the worker's pipe (Windows error %lu)\n", GetLastError());
        return 1;
    }
    // The report's own handles, named to the worker; its standard ones are
    // the plug-in's.
    HANDLE reportOut = Inheritable(STD_OUTPUT_HANDLE);
    HANDLE reportErr = Inheritable(STD_ERROR_HANDLE);
    std::wstring self = ModuleFileName(nullptr);
    std::wstring commandLine = Quoted(self) + L" " + kWorkerOption + L" "
        + std::to_wstring(static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(writeEnd))) + L" "
        + std::to_wstring(static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(reportOut))) + L" "
        + std::to_wstring(static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(reportErr))) + L" "
        + std::to_wstring(static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(scriptRead))) + L" "
        + (script.read ? L"0" : L"1");
    for (const std::wstring& argument : arguments)
        commandLine += L" " + Quoted(argument);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // On this process's desktop, where the player it drives is.
    std::wstring desktop = DesktopName();
    if (!desktop.empty())
        startup.lpDesktop = &desktop[0];
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = EmptyInput();
    startup.hStdOutput = pluginWrite;
    // A handle of its own, to the same pipe: closing one is not closing both.
    HANDLE pluginError = nullptr;
    DuplicateHandle(GetCurrentProcess(), pluginWrite, GetCurrentProcess(), &pluginError, 0, TRUE,
        DUPLICATE_SAME_ACCESS);
    startup.hStdError = pluginError ? pluginError : pluginWrite;
    // The worker ends with this process, however it ends.
    HANDLE job = KillOnCloseJob();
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
    for (HANDLE handle : { startup.hStdInput, pluginWrite, pluginError, reportOut, reportErr, scriptRead })
        if (handle)
            CloseHandle(handle);
    if (script.given)
        CloseHandle(CreateThread(nullptr, 0, FeedScript, feed, 0, nullptr));
    HANDLE reader = CreateThread(nullptr, 0, ReadRecords, readEnd, 0, nullptr);
    HANDLE pluginReader = CreateThread(nullptr, 0, ReadPluginOutput, pluginRead, 0, nullptr);

    while (WaitForSingleObject(worker, kPollMs) == WAIT_TIMEOUT) {
        std::string late;
        {
            Locked locked;
            if (CallOverdue(state, GetTickCount(), callTimeoutMs))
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
    // A record that was none fails the run: what the watcher knows of it
    // cannot be trusted.
    bool garbled = !unreadable.empty();
    if (garbled)
        Complain("host: the worker wrote a record that is none: \"%s\"\n", Printable(unreadable, 120).c_str());
    if (state.over && !state.withSummary)
        return JudgeRun(state, Watched { pluginOutputLines, garbled, false }).status;
    if (state.over && state.lastWords.empty()) {
        SayLastLines("", WatchedSummary());
        // The worker has said so of its own lines; this is the summary's.
        if (OutputLost() && state.status == 0)
            ComplainOfLostOutput();
        return JudgeRun(state, Watched { pluginOutputLines, garbled, OutputLost() }).status;
    }
    SayLastLines(WhatHappened(exitCode), WatchedSummary());
    return JudgeRun(state, Watched { pluginOutputLines, garbled, OutputLost() }).status;
}
