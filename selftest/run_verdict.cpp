/*
 * Turns a run's counts, its report's fate and its console's state into decisions, without keeping
 * any state.
 */
#include "run_verdict.h"

RunVerdict JudgeRun(const RunCounts& counts)
{
    RunVerdict verdict = {};
    int ran = counts.passed + counts.failed + counts.skipped;
    verdict.notWhole = !counts.part && ran != counts.wholeSuite;
    verdict.noTestRan = ran == 0;
    // Adds one at most: a whole run where none of 10 tests ended is both notWhole and noTestRan,
    // yet counts 1.
    verdict.failed = counts.failed + (verdict.noTestRan || verdict.notWhole ? 1 : 0);
    // frameworkFailed alone gives kFailed while verdict.failed stays 0.
    if (counts.frameworkFailed || verdict.failed != 0)
        verdict.status = kFailed;
    else if (counts.skipped != 0)
        verdict.status = kNotProven;
    else
        verdict.status = counts.part ? kPartPassed : kPassed;
    return verdict;
}

int StatusOnceReported(int status, bool reportWritten)
{
    if (!reportWritten && (status == kPassed || status == kPartPassed || status == kNotProven))
        return kFailed;
    return status;
}

bool HoldsItsWindow(unsigned long consoleProcesses, bool inputIsTheConsole, bool startedByARunningProgram)
{
    return consoleProcesses == 1 && inputIsTheConsole && startedByARunningProgram;
}
