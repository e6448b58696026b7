// How the host decides a run: one function of the worker's counts and of
// what the watcher saw, giving the exit status and its reason. The worker
// asks it at its end, the watcher once more with all it saw; plain C++, so
// that every way a run can end is tested natively.
#ifndef TOOLS_HOST_RUN_VERDICT_H
#define TOOLS_HOST_RUN_VERDICT_H

#include "worker_records.h"

#include <string>

// What the watcher saw of a run besides the worker's records.
struct Watched {
    int pluginOutputLines = 0; // lines the plug-in wrote to standard output or error
    bool garbledRecord = false; // a line on the record pipe that was none
    bool reportLost = false;   // a line of the report did not go out
};

struct Verdict {
    int status; // 0: passed; 1: failed; 2 and up: the worker's own refusal
    std::string reason;
};

// The verdict on the counts alone, as the worker sees them at its end.
Verdict JudgeTally(const Tally& tally);

// The run's verdict, from the worker's state (its last counts, and how it
// ended: finished, stopped before it began, cut short) and what the watcher
// saw. It passes only when it called into the plug-in and nothing failed.
Verdict JudgeRun(const WorkerState& worker, const Watched& watched);

#endif
