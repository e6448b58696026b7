#include "output.h"

#include <windows.h>

#include <cstdarg>

namespace {

CRITICAL_SECTION& Lock()
{
    static CRITICAL_SECTION lock;
    static bool made = [] {
        InitializeCriticalSection(&lock);
        return true;
    }();
    (void)made;
    return lock;
}

// Forced before main's first line, while there is one thread.
const bool kLockMade = (Lock(), true);

bool ended = false;
// Where the report goes: standard output and error, unless the worker was
// given streams of its own for it.
FILE* reportOut = nullptr;
FILE* reportErr = nullptr;

FILE* Out()
{
    return reportOut ? reportOut : stdout;
}

FILE* Err()
{
    return reportErr ? reportErr : stderr;
}
// A line to standard output that did not get out whole: a full disk, a
// pipe closed by its reader.
bool lost = false;

// Whether a print and its flush both went out (the C runtime's flush may
// say 0 for a write that failed: its error flag tells); a stdout that has
// failed stays failed.
void Check(FILE* to, bool written)
{
    if (to == Out() && (!written || std::fflush(to) != 0 || std::ferror(to)))
        lost = true;
}

class Locked {
public:
    Locked() { EnterCriticalSection(&Lock()); }
    ~Locked() { LeaveCriticalSection(&Lock()); }
};

void Write(FILE* to, const char* format, va_list arguments)
{
    Locked locked;
    if (ended)
        return;
    int written = std::vfprintf(to, format, arguments);
    Check(to, written >= 0);
    std::fflush(to);
}

}

void Say(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Write(Out(), format, arguments);
    va_end(arguments);
}

void Complain(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Write(Err(), format, arguments);
    va_end(arguments);
}

bool SayLastLines(const std::string& lastWords, const std::string& summary)
{
    (void)kLockMade;
    Locked locked;
    if (ended)
        return false;
    std::fflush(Err());
    if (!lastWords.empty())
        Check(Out(), std::fprintf(Out(), "%s\n", lastWords.c_str()) >= 0);
    if (!summary.empty())
        Check(Out(), std::fprintf(Out(), "%s\n", summary.c_str()) >= 0);
    std::fflush(Out());
    ended = true;
    return true;
}

bool OutputLost()
{
    Locked locked;
    return lost;
}

void ComplainOfLostOutput()
{
    Locked locked;
    std::fprintf(Err(), "host: the report could not all be written to standard output (a full disk, or a "
                        "pipe its reader closed): the run fails\n");
    std::fflush(Err());
}

void UseReportStreams(FILE* out, FILE* err)
{
    Locked locked;
    reportOut = out;
    reportErr = err;
}

void EndProcessNow(unsigned status)
{
    std::fflush(Out());
    std::fflush(Err());
    TerminateProcess(GetCurrentProcess(), status);
    ExitProcess(status);
}
