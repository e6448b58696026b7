// Points a loaded module's imports of the functions that end the process
// (ExitProcess, TerminateProcess, exit, _exit...) at the host's reporter, and
// its GetProcAddress at one that hands out the reporter for those names, so
// that a plug-in ending the host's process is reported as a failure with the
// summary, never taken for a run that passed.
#ifndef TOOLS_HOST_EXIT_HOOKS_H
#define TOOLS_HOST_EXIT_HOOKS_H

#include <windows.h>

#include <string>

// Called, on the thread that tried to end the process, with what it called
// ("ExitProcess(0)"); it does not return.
typedef void (*ProcessEndReporter)(const std::string& how);

// Redirects the module's imports of those functions; the names of the ones
// it found, comma-separated ("" for none).
std::string HookProcessEnds(HMODULE module, ProcessEndReporter reporter);

#endif
