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
    std::vfprintf(to, format, arguments);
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
        std::fprintf(stdout, "%s\n", lastWords.c_str());
    if (!summary.empty())
        std::fprintf(stdout, "%s\n", summary.c_str());
    std::fflush(stdout);
    ended = true;
    return true;
}

void EndProcessNow(unsigned status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), status);
    ExitProcess(status);
}
