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
// A line to standard output that did not get out whole: a full disk, a
// pipe closed by its reader.
bool lost = false;

// Whether a print and its flush both went out (the C runtime's flush may
// say 0 for a write that failed: its error flag tells); a stdout that has
// failed stays failed.
void Check(FILE* to, bool written)
{
    if (to == stdout && (!written || std::fflush(to) != 0 || std::ferror(to)))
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
    Write(stdout, format, arguments);
    va_end(arguments);
}

void Complain(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Write(stderr, format, arguments);
    va_end(arguments);
}

bool SayLastLines(const std::string& lastWords, const std::string& summary)
{
    (void)kLockMade;
    Locked locked;
    if (ended)
        return false;
    std::fflush(stderr);
    if (!lastWords.empty())
        Check(stdout, std::fprintf(stdout, "%s\n", lastWords.c_str()) >= 0);
    if (!summary.empty())
        Check(stdout, std::fprintf(stdout, "%s\n", summary.c_str()) >= 0);
    std::fflush(stdout);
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
    std::fprintf(stderr, "host: the report could not all be written to standard output (a full disk, or a "
                         "pipe its reader closed): the run fails\n");
    std::fflush(stderr);
}

void EndProcessNow(unsigned status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), status);
    ExitProcess(status);
}
