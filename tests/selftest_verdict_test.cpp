// selftest's verdict from what a run counted, its status once the report
// has or has not gone out, and its wait for Enter on a console window of
// its own: each a table of its inputs, tested natively as under Wine. The
// console wait is tested only here: a Wine session never gives selftest a
// console window of its own, nor a running Explorer that started it.
#include "run_verdict.h"

#include <gtest/gtest.h>

namespace {

struct RunCase {
    const char* what;
    RunCounts counts;
    int failed;
    bool notWhole;
    bool noTestRan;
    int status;
};

TEST(SelftestVerdict, EachRunByWhatItCounted)
{
    // part, whole suite, passed, failed, skipped, framework failed
    const RunCase cases[] = {
        { "a whole run, every test passed", { false, 40, 40, 0, 0, false }, 0, false, false, kPassed },
        { "a whole run with one test disabled", { false, 40, 39, 0, 0, false }, 1, true, false, kFailed },
        { "a whole run that ran more than the suite holds", { false, 40, 41, 0, 0, false }, 1, true, false, kFailed },
        { "a whole run with one failure", { false, 40, 39, 1, 0, false }, 1, false, false, kFailed },
        { "a whole run not whole, with a failure", { false, 40, 38, 1, 0, false }, 2, true, false, kFailed },
        { "a whole run with skips", { false, 40, 38, 0, 2, false }, 0, false, false, kNotProven },
        { "a whole run with skips and a failure", { false, 40, 37, 1, 2, false }, 1, false, false, kFailed },
        { "a whole run the framework failed", { false, 40, 40, 0, 0, true }, 0, false, false, kFailed },
        { "a whole run of no test", { false, 0, 0, 0, 0, false }, 1, false, true, kFailed },
        { "a whole suite none of which ran", { false, 40, 0, 0, 0, false }, 1, true, true, kFailed },
        { "a part that passed", { true, 40, 3, 0, 0, false }, 0, false, false, kPartPassed },
        { "a part with a failure", { true, 40, 2, 1, 0, false }, 1, false, false, kFailed },
        { "a part with skips", { true, 40, 2, 0, 1, false }, 0, false, false, kNotProven },
        { "a part of no test", { true, 40, 0, 0, 0, false }, 1, false, true, kFailed },
        { "a part the framework failed", { true, 40, 3, 0, 0, true }, 0, false, false, kFailed },
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.what);
        RunVerdict verdict = JudgeRun(c.counts);
        EXPECT_EQ(c.failed, verdict.failed);
        EXPECT_EQ(c.notWhole, verdict.notWhole);
        EXPECT_EQ(c.noTestRan, verdict.noTestRan);
        EXPECT_EQ(c.status, verdict.status);
    }
}

TEST(SelftestVerdict, AReportThatDidNotGetOutIsNoPass)
{
    const struct {
        int status;
        bool written;
        int expected;
    } cases[] = {
        { kPassed, true, kPassed },
        { kPassed, false, kFailed },
        { kPartPassed, true, kPartPassed },
        { kPartPassed, false, kFailed },
        { kNotProven, true, kNotProven },
        { kNotProven, false, kFailed },
        { kFailed, false, kFailed },
        // A refusal is no run: its status stays what it says.
        { kRefused, false, kRefused },
        { kRefused, true, kRefused },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status << (c.written ? ", written" : ", lost"));
        EXPECT_EQ(c.expected, StatusOnceReported(c.status, c.written));
    }
}

TEST(SelftestConsoleWaitDecidedOnItsInputs, HoldsOnlyAConsoleOfItsOwnThatARunningProgramGaveIt)
{
    const struct {
        const char* what;
        unsigned long consoleProcesses;
        bool inputIsTheConsole;
        bool startedByARunningProgram;
        bool holds;
    } cases[] = {
        { "double-clicked: alone on its console, started by Explorer", 1, true, true, true },
        { "run from cmd or PowerShell, which share its console", 2, true, true, false },
        { "run from a console of several programs", 3, true, true, false },
        { "no console at all (a GUI's child, a service)", 0, false, true, false },
        { "its input from a file or a pipe (a CI step)", 1, false, true, false },
        { "started by a program that has ended (a Unix shell under Wine)", 1, true, false, false },
        { "alone, but neither reading the console nor started by a running program", 1, false, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.holds, HoldsItsWindow(c.consoleProcesses, c.inputIsTheConsole, c.startedByARunningProgram));
    }
}

}
