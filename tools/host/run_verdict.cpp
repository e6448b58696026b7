/*
 * Turns a run's counts and the watcher's findings into one exit status and one reason. JudgeRun
 * first rules out the runs that failed for causes outside the counts, then leaves the counts to
 * JudgeTally. Both return at the first test that applies, so the order of the tests decides which
 * of several failures is reported.
 */
#include "run_verdict.h"

namespace {

std::string Counted(int count, const char* what)
{
    return std::to_string(count) + " " + what;
}

}

Verdict JudgeTally(const Tally& tally)
{
    // A script without events or calls can have zero faults too, so these two tests must stand
    // before the pass at the end.
    if (tally.events == 0)
        return Verdict { 1, "the script holds no events: nothing was checked" };
    if (tally.calls == 0)
        return Verdict { 1,
            "no line of the script calls into the plug-in (key, function, focus or about): nothing was checked" };
    if (tally.pluginFaults > 0)
        return Verdict { 1, Counted(tally.pluginFaults, "plug-in faults") };
    if (tally.playerFaults > 0)
        return Verdict { 1, Counted(tally.playerFaults, "player-log faults") };
    if (tally.badLines > 0)
        return Verdict { 1, Counted(tally.badLines, "bad lines") };
    if (tally.unmet > 0)
        return Verdict { 1, Counted(tally.unmet, "expectations not met") };
    return Verdict { 0, "every line understood, every expectation met, and no fault" };
}

Verdict JudgeRun(const WorkerState& worker, const Watched& watched)
{
    // The worker's own words come first: its run did not end as it should.
    if (!worker.over)
        return Verdict { 1, "the worker ended without a word" };
    if (!worker.lastWords.empty())
        return Verdict { 1, "cut short: " + worker.lastWords };
    if (watched.garbledRecord)
        return Verdict { 1, "the worker wrote a record that is none" };
    // Keeps a nonzero status, such as 2 for a refusal, and turns 0 into 1, so that a run that
    // never began cannot pass.
    if (!worker.withSummary)
        return Verdict { worker.status ? worker.status : 1, "the run never began" };
    if (watched.pluginOutputLines > 0)
        return Verdict { 1, "the plug-in wrote to standard output or error" };
    if (watched.reportLost)
        return Verdict { 1, "the report could not all be written" };
    Verdict counted = JudgeTally(worker.tally);
    // A worker that said it failed, for a cause its counts do not show (its
    // own report lost, say), failed.
    if (counted.status == 0 && worker.status != 0)
        return Verdict { 1, "the worker's status was " + std::to_string(worker.status) };
    return counted;
}
