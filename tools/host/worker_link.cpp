/*
 * Sends the worker's progress as records down one pipe, and keeps the current call in globals that
 * any thread can read. StartWorkerLink must come first, since it sets the pipe, the counts and the
 * lock that Record and SendTally use. A crash takes its wording from those globals and leaves
 * through EndRunFailed, which sends the counts and last words before ending the process.
 */
#include "worker_link.h"

#include "crash_words.h"
#include "output.h"

namespace {

HANDLE records = nullptr;
const Tally* tally = nullptr;
CRITICAL_SECTION recordLock;

// The plug-in call in progress, for the report of a crash in it.
volatile LONG currentLine = 0;
const char* volatile currentCall = nullptr;
DWORD pluginThreadId = 0;
DWORD mainThreadId = 0;

LONG WINAPI ReportCrash(EXCEPTION_POINTERS* exception)
{
    std::string what = ExceptionText(exception->ExceptionRecord->ExceptionCode) + " at "
        + WhereInModule(exception->ExceptionRecord->ExceptionAddress);
    // Read once: EndCall on another thread could null currentCall between the test and the use.
    const char* call = currentCall;
    DWORD thread = GetCurrentThreadId();
    if (thread == pluginThreadId && call && currentLine)
        EndRunFailed("line " + std::to_string(currentLine) + ": the plug-in crashed in " + call + ": " + what);
    if (thread == pluginThreadId && call)
        EndRunFailed(std::string("host: the plug-in crashed in ") + call + ": " + what);
    if (thread != pluginThreadId && thread != mainThreadId)
        EndRunFailed("host: the plug-in crashed on a thread the plug-in started: " + what);
    EndRunFailed("host: the host crashed: " + what);
}

}

void StartWorkerLink(HANDLE pipe, const Tally* counts)
{
    records = pipe;
    tally = counts;
    InitializeCriticalSection(&recordLock);
    mainThreadId = GetCurrentThreadId();
}

void ReportCrashes()
{
    SetUnhandledExceptionFilter(ReportCrash);
}

void Record(const std::string& record)
{
    EnterCriticalSection(&recordLock);
    // The line feed goes in the same write, inside the lock, so records from two threads do not
    // mix.
    std::string line = record + "\n";
    DWORD written = 0;
    WriteFile(records, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    LeaveCriticalSection(&recordLock);
}

void SendTally()
{
    Record(TallyRecord(*tally));
}

void SetPluginThread(DWORD id)
{
    pluginThreadId = id;
}

void BeginCall(int line, const char* name)
{
    // The line is set before the name, so a reader that finds the new name finds its line too.
    currentLine = line;
    currentCall = name;
}

void EndCall()
{
    // currentLine keeps its old value, which counts only while a name is set.
    currentCall = nullptr;
}

std::string CallInProgress()
{
    const char* call = currentCall;
    return CallAndLine(call ? call : "the host", call ? static_cast<int>(currentLine) : 0);
}

[[noreturn]] void EndRunFailed(const std::string& lastWords)
{
    SendTally();
    Record("end " + lastWords);
    SayLastLines("", "");
    EndProcessNow(1);
}
