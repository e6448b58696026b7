// selftest's verdict and its console window, decided from what it counted
// and found alone: plain functions of their inputs, with no call to
// Windows, so that each decision is tested on every input, natively too
// (a console window of its own is something no Wine session shows).
#ifndef SELFTEST_RUN_VERDICT_H
#define SELFTEST_RUN_VERDICT_H

// Its exit statuses.
const int kPassed = 0;
const int kFailed = 1;
const int kRefused = 2;
// Every test of a part passed: never a verdict on the plug-in. Not 3, the
// status of abort().
const int kPartPassed = 4;
// None failed, but some were skipped: what they check is not proven.
const int kNotProven = 5;

// What a run counted: the tests that ended, by their result.
struct RunCounts {
    bool part;             // a part run (--part=), not the whole suite
    int wholeSuite;        // the tests the suite holds, disabled ones too
    int passed;
    int failed;
    int skipped;
    bool frameworkFailed;  // the framework's own status was not 0
};

struct RunVerdict {
    // The failures its summary counts: a whole run that ran fewer tests
    // than the suite holds, or a run of no test, is one more.
    int failed;
    bool notWhole;
    bool noTestRan;
    int status;
};

RunVerdict JudgeRun(const RunCounts& counts);

// The status once the report has gone out: a pass (whole, part or not
// proven) whose report did not get out whole is a failure, since nobody
// has seen it; any other status stays.
int StatusOnceReported(int status, bool reportWritten);

// Whether selftest holds its console window open until Enter is pressed:
// only when it is the one program on a console made for it (double-clicked,
// a window that closes as it ends), reading that console, and started by a
// program that still runs (Explorer). consoleProcesses is what
// GetConsoleProcessList counted: 0 with no console at all, 2 or more with
// the cmd or PowerShell it was run from.
bool HoldsItsWindow(unsigned long consoleProcesses, bool inputIsTheConsole, bool startedByARunningProgram);

#endif
