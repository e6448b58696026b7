// The worker's side of the pipe to its watcher (worker_records.h): the
// records it sends, the run's counts, the plug-in call in progress, and the
// crash report, which names that call. Every thread of the worker may send.
#ifndef TOOLS_HOST_WORKER_LINK_H
#define TOOLS_HOST_WORKER_LINK_H

#include "worker_records.h"

#include <windows.h>

#include <string>

// Sends the records to the pipe from now on, the calling thread being the
// worker's main one; counts are the run's, counted as it goes, so that a run
// cut short can still say them (the watcher holds a copy, sent after each
// change).
void StartWorkerLink(HANDLE records, const Tally* counts);

// From now on a crash on any thread ends the run with its report: the
// exception, where it happened, and the call in progress or the thread.
void ReportCrashes();

// Sends one record, or the counts as they stand.
void Record(const std::string& record);
void SendTally();

// The thread every call into the plug-in runs on: a crash on it is a crash
// in the call in progress.
void SetPluginThread(DWORD id);

// The call in progress (line 0: outside the script), and its end.
void BeginCall(int line, const char* name);
void EndCall();

// "HandleKey (line 3)" for the call in progress, or "the host".
std::string CallInProgress();

// Ends the worker's run from whichever thread found it over: the watcher
// prints the last words and the summary.
[[noreturn]] void EndRunFailed(const std::string& lastWords);

#endif
