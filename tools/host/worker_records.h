// What the host's worker process tells the process that watches it, one
// record a line on a pipe of their own (never the plug-in's standard output):
//
//   call LINE NAME     a call into the plug-in begins (LINE 0: outside the script)
//   done               it returned
//   box                the call shows a box for a person to read: stop its bound
//   closed             the box was closed: the call is bounded again, from now
//   tally E X U B F C P the run's counts so far (Tally, in that order)
//   end TEXT           the run is over, cut short: TEXT is what happened (a
//                      second end, from another thread, changes nothing)
//   finish STATUS      the run is over: the summary, then STATUS
//   stop STATUS        the run never began (a message said why): STATUS alone
//
// The watcher writes the summary from the last tally, whatever became of the
// worker. Plain C++, so that the reading is tested natively.
#ifndef TOOLS_HOST_WORKER_RECORDS_H
#define TOOLS_HOST_WORKER_RECORDS_H

#include <cstdint>
#include <string>

struct Tally {
    int events = 0;
    int expectations = 0;
    int unmet = 0;
    int badLines = 0;
    int pluginFaults = 0;
    int calls = 0;        // script lines that called into the plug-in
    int playerFaults = 0; // player-log lines out of turn, another host's marks
};

// The summary line, the run's last.
std::string Summary(const Tally& tally);

std::string CallRecord(int line, const std::string& name);
std::string TallyRecord(const Tally& tally);

// What the watcher knows of the worker, record by record.
struct WorkerState {
    Tally tally;
    bool inCall = false;
    int line = 0;
    std::string call;      // the call in progress, or the last one
    bool boxShown = false; // the call in progress shows a box for a person
    std::uint32_t boundFrom = 0; // when the call's bound began: its start, or its box's closing
    bool over = false;     // an end, finish or stop came
    bool withSummary = false;
    int status = 1;
    std::string lastWords; // an end's TEXT
};

// Takes one record (without its line end), read at the time now (ms);
// false for a line that is none.
bool ApplyRecord(const std::string& record, WorkerState* state, std::uint32_t now = 0);

// Whether the call in progress has run past its bound at the time now: it is
// bounded from its start, but not while a person reads its box, and again
// from the box's closing.
bool CallOverdue(const WorkerState& state, std::uint32_t now, std::uint32_t boundMs);

// "HandleKey (line 3)", or the call alone outside the script.
std::string CallAndLine(const std::string& call, int line);

#endif
