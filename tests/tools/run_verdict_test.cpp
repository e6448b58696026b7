// How the host decides a run: each way a run can end, and what fails it.
#include "run_verdict.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A run that called the plug-in once and met its one expectation.
WorkerState Finished()
{
    // This state must pass as it stands: the first case changes nothing and expects status 0.
    // Every other case starts from it too, so its failure comes from its own change alone.
    WorkerState worker;
    worker.over = true;
    worker.withSummary = true;
    worker.status = 0;
    // These counts must not be zero. The cases that reset the tally, or set calls to 0, expect
    // "nothing was checked" and status 1.
    worker.tally.events = 1;
    worker.tally.calls = 1;
    worker.tally.expectations = 1;
    return worker;
}

TEST(RunVerdict, EachWayARunEnds)
{
    struct Case {
        const char* what;
        // A change gets both inputs of JudgeRun, because a run can fail by what the worker
        // reported or by what was noticed about it from outside.
        std::function<void(WorkerState*, Watched*)> change;
        int status;
        std::string reason;
    };
    const Case cases[] = {
        { "a run that checked and met all", [](WorkerState*, Watched*) {}, 0,
            "every line understood, every expectation met, and no fault" },
        { "no event", [](WorkerState* w, Watched*) { w->tally = Tally(); }, 1,
            "the script holds no events: nothing was checked" },
        { "events, no call", [](WorkerState* w, Watched*) { w->tally.calls = 0; }, 1,
            "no line of the script calls into the plug-in (key, function, focus or about): nothing was checked" },
        { "a plug-in fault", [](WorkerState* w, Watched*) { w->tally.pluginFaults = 2; }, 1, "2 plug-in faults" },
        { "a player-log fault", [](WorkerState* w, Watched*) { w->tally.playerFaults = 1; }, 1,
            "1 player-log faults" },
        { "a bad line", [](WorkerState* w, Watched*) { w->tally.badLines = 1; }, 1, "1 bad lines" },
        { "an expectation not met", [](WorkerState* w, Watched*) { w->tally.unmet = 1; }, 1,
            "1 expectations not met" },
        { "the plug-in printed", [](WorkerState*, Watched* s) { s->pluginOutputLines = 3; }, 1,
            "the plug-in wrote to standard output or error" },
        { "a record that is none", [](WorkerState*, Watched* s) { s->garbledRecord = true; }, 1,
            "the worker wrote a record that is none" },
        { "the report lost", [](WorkerState*, Watched* s) { s->reportLost = true; }, 1,
            "the report could not all be written" },
        { "the worker failed for what its counts do not show", [](WorkerState* w, Watched*) { w->status = 1; }, 1,
            "the worker's status was 1" },
        { "cut short", [](WorkerState* w, Watched*) { w->lastWords = "host: HandleKey (line 1) did not return"; }, 1,
            "cut short: host: HandleKey (line 1) did not return" },
        { "gone without a word", [](WorkerState* w, Watched*) { w->over = false; }, 1,
            "the worker ended without a word" },
        { "never began", [](WorkerState* w, Watched*) { w->withSummary = false; w->status = 1; }, 1,
            "the run never began" },
        { "never began, and a record that is none", [](WorkerState* w, Watched* s) {
              // Two things are wrong at once here, to fix which one is named. With no summary and
              // status 1 the reason is "the run never began"; with status 0 and a garbled record,
              // it is the record.
              w->withSummary = false;
              w->status = 0;
              s->garbledRecord = true; },
            1, "the worker wrote a record that is none" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both are made anew for each case, so no change leaks into the next. A default Watched
        // has to mean that nothing was amiss, or the first case would fail.
        WorkerState worker = Finished();
        Watched watched;
        c.change(&worker, &watched);
        Verdict verdict = JudgeRun(worker, watched);
        EXPECT_EQ(c.status, verdict.status);
        // The reason is compared whole, so new wording in JudgeRun must be carried into this
        // table.
        EXPECT_EQ(c.reason, verdict.reason);
    }
}

}
