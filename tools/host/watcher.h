// The host's first process: it starts host.exe again as the worker that loads
// the plug-in and runs the script, bounds each call the worker says it makes,
// and writes the summary whatever became of the worker: a crash, a hang, a
// process ended by any means (ExitProcess, ntdll's calls, a crash on a thread
// of the plug-in's), Ctrl-C. Nothing of the plug-in runs in this process.
#ifndef TOOLS_HOST_WATCHER_H
#define TOOLS_HOST_WATCHER_H

#include <windows.h>

#include <string>
#include <vector>

// The option that makes host.exe the worker, followed by the record pipe's
// handle, the report's standard output and error handles (0: none), the
// script's pipe (0: none) and whether the script's read failed; the watcher
// puts it first.
const wchar_t kWorkerOption[] = L"--worker-records";

// The script read from standard input, for the worker: given when it was.
struct WorkerScript {
    bool given = false;
    bool read = true; // false: the read failed after these bytes
    std::string bytes;
};

// From now on Ctrl-C ends the run with its summary: while the script is
// read from standard input, and while the worker runs. Before WatchWorker.
void WatchInterruptions();

// Runs host.exe with kWorkerOption and arguments, bounding each call by
// callTimeoutMs, its standard input empty, and script (when given) on a pipe
// of its own; the run's status. It does not return when Ctrl-C cuts the
// run short.
int WatchWorker(const std::vector<std::wstring>& arguments, DWORD callTimeoutMs, const WorkerScript& script);

// "10 s", or "2500 ms".
std::string Milliseconds(DWORD ms);

#endif
