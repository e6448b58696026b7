// selftest: the plug-in's test suite and the real-binary checks, run against
// the plug-in's DLL beside this program, on the user's own Windows.
//
// Before any test it makes sure of what the tests need, and refuses (status
// 2) with the reason: no argument and no GoogleTest setting (it runs its
// whole suite), a desktop a user sees, no other selftest running, no player
// window open (the test keys would reach it), player.exe and the DLL beside
// it, in a folder Windows can start a program from. A DLL that Windows cannot
// load is one failed check, said once. Then it tries the front once: when
// Windows refuses it, it says so, and the tests that need it are skipped,
// each counted. A test that crashes is a failed check too, named with its
// exception. Its last line is always "N passed, N failed" (", N skipped",
// and what went unproven and why, when any was); it exits 0 only when every
// test of the suite ran and passed. It leaves no window, process or file
// behind.
#include "crash_words.h"
#include "desktop.h"
#include "dll_file_check.h"
#include "paths.h"
#include "windows_text.h"
#include "player_classes.h"
#include "run_verdict.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cwctype>
#include <exception>
#include <string>
#include <vector>

namespace {

// Held while a selftest runs: two at once would each find the other's test
// windows and answer the other's About box. Local: one per session, as
// desktops are.
const wchar_t kOneAtATime[] = L"Local\\remotebridge-selftest";
const wchar_t kPluginFile[] = L"" PLUGIN_FILE_NAME;
const wchar_t kPlayerFile[] = L"" PLAYER_FILE_NAME;

// Whether the program that started this one still runs: Explorer, say. Wine
// started from a Unix shell has none.
bool StartedByARunningProgram()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    std::vector<PROCESSENTRY32W> processes;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        processes.push_back(entry);
    CloseHandle(snapshot);
    DWORD parent = 0;
    for (const PROCESSENTRY32W& process : processes) {
        if (process.th32ProcessID == GetCurrentProcessId())
            parent = process.th32ParentProcessID;
    }
    for (const PROCESSENTRY32W& process : processes) {
        if (parent && process.th32ProcessID == parent)
            return true;
    }
    return false;
}

// Double-clicked, selftest is the only program on a console made for it,
// which closes as it ends: it holds the window until the user has read it.
// Run from a console (cmd, PowerShell, a CI step), with its input not a
// console, or from a Unix shell under Wine, it ends at once (HoldsItsWindow).
void HoldAWindowOfItsOwn()
{
    DWORD processes[2];
    DWORD mode = 0;
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD consoleProcesses = GetConsoleProcessList(processes, 2);
    bool inputIsTheConsole = GetConsoleMode(input, &mode) != 0;
    // Looked for only on a console of its own: it walks every process.
    if (!HoldsItsWindow(consoleProcesses, inputIsTheConsole, consoleProcesses == 1 && StartedByARunningProgram()))
        return;
    PrintLine("selftest: press Enter to close this window");
    FlushConsoleInputBuffer(input);
    wchar_t line[64];
    DWORD read = 0;
    ReadConsoleW(input, line, 64, &read, nullptr);
}

// A verdict that did not get out whole (a full disk, a pipe its reader
// closed, no standard output at all) is no pass: nobody has seen it.
int End(int status)
{
    HoldAWindowOfItsOwn();
    bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!written)
        std::fprintf(stderr, "selftest: its report could not all be written to standard output (a full disk, or a "
                             "pipe its reader closed): the run fails\n");
    return StatusOnceReported(status, written);
}

int Refuse(const std::string& why)
{
    PrintLine("selftest: " + why);
    return End(kRefused);
}

// Takes the one-at-a-time lock for the life of the process; false when
// another selftest holds it.
bool FirstSelftest(std::string* problem)
{
    HANDLE lock = CreateMutexW(nullptr, TRUE, kOneAtATime);
    DWORD error = GetLastError();
    if (lock && error != ERROR_ALREADY_EXISTS)
        return true;
    if (lock || error == ERROR_ACCESS_DENIED)
        *problem = "another selftest is running; wait for it to end, then run selftest again";
    else
        *problem = "cannot tell whether another selftest is running: " + WindowsErrorText(error);
    return false;
}

const char* OpenPlayerClass()
{
    for (const char* className : { kFocusWindowClass, kKeyWindowClass }) {
        if (FindWindowA(className, nullptr))
            return className;
    }
    return nullptr;
}

// What is wrong with the file beside selftest, or "".
std::string FileProblem(const wchar_t* file, const char* what)
{
    std::string name = Utf8(file);
    DWORD attributes = GetFileAttributesW(Launchable(BesideProgram(file)).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return "there is no " + name + " beside selftest.exe: " + what + "; run selftest in the unpacked folder, "
            + "with all its files";
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return name + " beside selftest.exe is a folder, not the file of that name: " + what
            + "; unpack the release again into a new folder";
    return "";
}

// Windows starts a program and loads a DLL from a path of fewer than
// MAX_PATH letters, or from a longer one's short form, when its volume keeps
// short names and Windows takes it: a long folder is tried, by starting a
// program from it, before any test.
std::string PathProblem()
{
    std::wstring path = BesideProgram(kPlayerFile);
    if (path.size() < MAX_PATH)
        return "";
    std::string tooLong = "the path of " PLAYER_FILE_NAME " beside selftest.exe is " + std::to_string(path.size())
        + " characters long, and ";
    std::string move = "; move the folder to a path of fewer than " + std::to_string(MAX_PATH - 12) + " characters";
    if (Launchable(path).size() >= MAX_PATH)
        return tooLong + "it has no short form: Windows starts a program only from a path of fewer than "
            + std::to_string(MAX_PATH) + move;
    // selftest itself, started suspended and ended at once.
    std::wstring self = Launchable(BesideProgram(L"selftest.exe"));
    std::wstring command = L"\"" + self + L"\" --part=NoSuchTest";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(self.c_str(), &command[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
            &startup, &started))
        return tooLong + "Windows did not start a program from it (" + WindowsErrorText(GetLastError()) + ")" + move;
    TerminateProcess(started.hProcess, 0);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return "";
}

// The tests need a desktop a user sees: a service's window station has none.
bool OnAVisibleDesktop()
{
    USEROBJECTFLAGS flags = {};
    HWINSTA station = GetProcessWindowStation();
    if (!station || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr))
        return true; // cannot tell: the tests will say
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

// What GoogleTest reads from the environment beside its GTEST_ settings: a
// test runner's filter, fail-fast switch, report file and exit marker.
const wchar_t* const kFrameworkSettings[] = { L"TESTBRIDGE_TEST_ONLY", L"TESTBRIDGE_TEST_RUNNER_FAIL_FAST",
    L"XML_OUTPUT_FILE", L"TEST_PREMATURE_EXIT_FILE" };

std::wstring Upper(const std::wstring& text)
{
    std::wstring upper;
    for (wchar_t letter : text)
        upper += static_cast<wchar_t>(std::towupper(letter));
    return upper;
}

// Windows reads a variable's name in any case, and so GoogleTest does.
bool IsFrameworkSetting(const std::wstring& name)
{
    std::wstring upper = Upper(name);
    for (const wchar_t* setting : kFrameworkSettings) {
        if (upper == setting)
            return true;
    }
    return upper.compare(0, 6, L"GTEST_") == 0;
}

// The first GoogleTest setting in the environment, or "".
std::string GoogleTestSetting()
{
    wchar_t* block = GetEnvironmentStringsW();
    std::string found;
    for (const wchar_t* entry = block; entry && *entry && found.empty(); entry += wcslen(entry) + 1) {
        std::wstring name(entry, wcscspn(entry + 1, L"=") + 1);
        if (IsFrameworkSetting(name))
            found = Utf8(name);
    }
    FreeEnvironmentStringsW(block);
    return found;
}

// GoogleTest reads its options after "--", "-" or "/", as "gtest_" or
// "gtest-"; selftest refuses them in any case.
bool IsGoogleTestOption(const std::string& argument)
{
    std::string lower;
    for (char letter : argument)
        lower += static_cast<char>(letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter);
    size_t name = lower.find_first_not_of("-/");
    return name >= 1 && name <= 2 && lower.compare(name, 5, "gtest") == 0;
}

// The options of the suite's own checks, never needed by a user: a part run
// never exits 0. The desktops they fake are only in the checks' own build.
struct Options {
    std::string part; // a GoogleTest filter; "" for the whole suite
    int repeat = 1;
    bool refuseTheFront = false;
    bool leaveBoxesOpen = false;
};

const char kPartOption[] = "--part=";
const char kRepeatOption[] = "--repeat=";
#ifdef SELFTEST_FOR_CHECKS
const char kRefusedFrontOption[] = "--as-if-the-front-were-refused";
const char kBoxesOpenOption[] = "--as-if-about-boxes-stayed-open";
#endif

// Reads the arguments; "" or why they are refused.
std::string ReadOptions(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument.compare(0, sizeof kPartOption - 1, kPartOption) == 0 && argument.size() > sizeof kPartOption - 1)
            options->part = argument.substr(sizeof kPartOption - 1);
        else if (argument.compare(0, sizeof kRepeatOption - 1, kRepeatOption) == 0) {
            std::string count = argument.substr(sizeof kRepeatOption - 1);
            if (count.empty() || count.size() > 3 || count.find_first_not_of("0123456789") != std::string::npos
                || std::stoi(count) < 1)
                return "--repeat takes a count from 1 to 999, not \"" + count + "\"";
            options->repeat = std::stoi(count);
        }
#ifdef SELFTEST_FOR_CHECKS
        else if (argument == kRefusedFrontOption)
            options->refuseTheFront = true;
        else if (argument == kBoxesOpenOption)
            options->leaveBoxesOpen = true;
#endif
        else if (IsGoogleTestOption(argument))
            return "GoogleTest's options are not for selftest (\"" + argument
                + "\" given): it always runs its whole suite; run it with no arguments";
        else
            return "selftest takes no arguments (\"" + argument + "\" given): it always runs its whole suite; run it "
                   "with no arguments";
    }
    if (options->repeat != 1 && options->part.empty())
        return "--repeat is for a part run, with --part=TESTS";
    return "";
}

// What a part run says after its counts; "" for the whole suite.
std::string partNote;
// Whether a skipped test checks "Activate Player", for the summary.
bool activatePlayerSkipped = false;

// The tests that have ended, by their result: the framework's own counts
// take a test that has not run yet as passed. Counted over every round of a
// repeated part run.
class EndedTests : public ::testing::EmptyTestEventListener {
public:
    EndedTests(bool isPart, int suiteSize, int roundCount) : part(isPart), wholeSuite(suiteSize), rounds(roundCount) { }

    // The part is known once the framework has filtered the suite.
    void OnTestIterationStart(const ::testing::UnitTest& unit, int) override
    {
        if (part)
            partNote = "; a part run: " + std::to_string(unit.test_to_run_count()) + " of "
                + std::to_string(wholeSuite) + " tests, " + std::to_string(rounds) + " round" + (rounds == 1 ? "" : "s");
    }
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        if (test.result()->Failed())
            ++failed;
        else if (test.result()->Skipped()) {
            ++skipped;
            if (std::string(test.name()).find("ActivatePlayer") != std::string::npos)
                activatePlayerSkipped = true;
        }
        else
            ++passed;
    }

    std::atomic<int> passed { 0 };
    std::atomic<int> failed { 0 };
    std::atomic<int> skipped { 0 };

private:
    bool part;
    int wholeSuite;
    int rounds;
};

EndedTests* ended = nullptr;

// What a run with skipped tests and no failure did not prove, and why.
std::string NotProvenNote(int skipped)
{
    std::string tests = std::to_string(skipped) + " test" + (skipped == 1 ? "" : "s");
    if (!desktop::FrontRefused())
        return "; not proven: " + tests + " skipped, each named [  SKIPPED ] above, with why";
    return "; not proven: Windows refused selftest the front, and the " + tests + " that need it did not run"
        + (activatePlayerSkipped ? ", those of \"Activate Player\" among them" : "")
        + "; start selftest from a console window in front, and do not click or type until it ends";
}

void PrintSummary(int passed, int failed, int skipped)
{
    std::string line = std::to_string(passed) + " passed, " + std::to_string(failed) + " failed";
    if (skipped)
        line += ", " + std::to_string(skipped) + " skipped";
    line += partNote;
    if (skipped && !failed)
        line += NotProvenNote(skipped);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// What runs outside any test, for a crash report.
const char* stage = "the check that " PLUGIN_FILE_NAME " loads";

// The running test, or the stage outside one, failed in a way no test can
// go on from: it is counted as failed, and the run ends with its summary.
[[noreturn]] void EndRun(const std::string& what)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : stage;
    std::fflush(stdout);
    std::printf("\nselftest: FAILED: %s %s; the run cannot go on\n", name.c_str(), what.c_str());
    PrintSummary(ended ? ended->passed.load() : 0, (ended ? ended->failed.load() : 0) + 1,
        ended ? ended->skipped.load() : 0);
    HoldAWindowOfItsOwn();
    // Nothing more of this process may run: its state is whatever the fault
    // left. Its players go with it, as their jobs close.
    TerminateProcess(GetCurrentProcess(), kFailed);
    for (;;)
        Sleep(INFINITE);
}

// Under mingw the test framework catches C++ exceptions but not a fault such
// as an access violation: that comes here, from any thread.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* fault)
{
    EndRun("crashed: " + ExceptionText(fault->ExceptionRecord->ExceptionCode) + " at "
        + WhereInModule(fault->ExceptionRecord->ExceptionAddress));
}

void ReportTermination()
{
    EndRun("ended the program: a C++ exception no one caught, or std::terminate");
}

void ReportStuckTest(const std::string& what)
{
    EndRun(what);
}

// abort(): std::terminate (a throw nothing catches) and a failed assert
// end here, and the run still ends with its summary.
void ReportAbort(int)
{
    EndRun("ended the program: abort(), or a C++ exception nothing caught");
}

// The refusals, in order: the first that applies is the reason given.
std::string WhyNot()
{
    std::string problem;
    if (!FirstSelftest(&problem))
        return problem;
    if (const char* className = OpenPlayerClass())
        return std::string("a player is running (a window of class \"") + className
            + "\" is open); close it and run selftest again, since the test keys would reach it";
    if (ProgramFolder().empty())
        return "cannot find its own folder: " + WindowsErrorText(GetLastError());
    std::string file = FileProblem(kPlayerFile, "the tests start it as a player in another process");
    if (file.empty())
        file = FileProblem(kPluginFile, "it is the plug-in the tests test");
    if (!file.empty())
        return file;
    return PathProblem();
}

}

int main(int argc, char** argv)
{
    Options options;
    std::string refusal = ReadOptions(argc, argv, &options);
    std::string setting = GoogleTestSetting();
    if (refusal.empty() && !setting.empty())
        refusal = setting + " is set: selftest always runs its whole suite and takes no GoogleTest settings; clear it "
            + "(cmd: set " + setting + "=   PowerShell: Remove-Item Env:" + setting + ") and run selftest again";
    if (refusal.empty() && !OnAVisibleDesktop())
        refusal = "its window station is not visible (a service, or a CI runner installed as one): the tests need "
                  "the desktop of a user who is logged in; run selftest there";
    if (refusal.empty())
        refusal = WhyNot();
    if (!refusal.empty())
        return Refuse(refusal);
    SetUnhandledExceptionFilter(ReportCrash);
    std::set_terminate(ReportTermination);
    std::signal(SIGABRT, ReportAbort);
    desktop::OnRunEnd(ReportStuckTest);
    std::string problem = DllFileProblem(Launchable(BesideProgram(kPluginFile)), PLUGIN_FILE_NAME);
    if (!problem.empty()) {
        PrintLine("selftest: FAILED: " + problem + "; no test can run without a plug-in that loads");
        PrintSummary(0, 1, 0);
        return End(kFailed);
    }
    // Only selftest's own settings reach the framework.
    int frameworkArgc = 1;
    ::testing::InitGoogleTest(&frameworkArgc, argv);
    ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    int wholeSuite = unit.total_test_count();
    if (!options.part.empty()) {
        GTEST_FLAG_SET(filter, options.part);
        GTEST_FLAG_SET(repeat, options.repeat);
    }
    stage = "the check that Windows gives selftest the front";
    if (options.refuseTheFront)
        desktop::RefuseTheFront();
    if (options.leaveBoxesOpen)
        desktop::LeaveAboutBoxesOpen();
    if (desktop::FindWhetherTheFrontIsRefused())
        PrintLine("selftest: Windows refused selftest the front (a window of its own did not come to the front): "
                  "the tests that need it are skipped, each counted. For a full run, start selftest from a console "
                  "window in front, and do not click or type elsewhere until it ends");
    stage = "the tests";
    ended = new EndedTests(!options.part.empty(), wholeSuite, options.repeat);
    unit.listeners().Append(ended);
    bool frameworkFailed = RUN_ALL_TESTS() != 0;
    RunVerdict verdict
        = JudgeRun({ !options.part.empty(), wholeSuite, ended->passed, ended->failed, ended->skipped, frameworkFailed });
    int ran = ended->passed + ended->failed + ended->skipped;
    if (verdict.notWhole)
        PrintLine("selftest: FAILED: " + std::to_string(ran) + " of its " + std::to_string(wholeSuite)
            + " tests ended; the run is not whole");
    if (verdict.noTestRan)
        PrintLine("selftest: FAILED: no test ran");
    PrintSummary(ended->passed, verdict.failed, ended->skipped);
    return End(verdict.status);
}
