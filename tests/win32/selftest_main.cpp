// selftest: the plug-in's test suite and the real-binary checks, run against
// the plug-in's DLL beside this program, on the user's own Windows.
//
// Before any test it makes sure of what the tests need, and refuses (status
// 2) with the reason: no other selftest running, no player window open (the
// test keys would reach it), player.exe and the DLL beside it. A DLL that
// Windows cannot load is one failed check, said once. A test that crashes is
// a failed check too, named with its exception. Its last line is always "N
// passed, N failed"; it exits 0 only when every test passed. It leaves no
// window, process or file behind.
#include "dll_file_check.h"
#include "paths.h"
#include "player_classes.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <string>

namespace {

const int kFailed = 1;
const int kRefused = 2;

// Held while a selftest runs: two at once would each find the other's test
// windows and answer the other's About box. Local: one per session, as
// desktops are.
const wchar_t kOneAtATime[] = L"Local\\remotebridge-selftest";
const wchar_t kPluginFile[] = L"" PLUGIN_FILE_NAME;
const wchar_t kPlayerFile[] = L"player.exe";

int Refuse(const std::string& why)
{
    PrintLine("selftest: " + why);
    return kRefused;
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

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The tests that have ended, by their result: the framework's own counts
// take a test that has not run yet as passed.
class EndedTests : public ::testing::EmptyTestEventListener {
public:
    void OnTestIterationStart(const ::testing::UnitTest&, int) override { passed = failed = 0; }
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        if (test.result()->Failed())
            ++failed;
        else if (!test.result()->Skipped())
            ++passed;
    }

    std::atomic<int> passed { 0 };
    std::atomic<int> failed { 0 };
};

EndedTests* ended = nullptr;

void PrintSummary(int passed, int failed)
{
    std::printf("%d passed, %d failed\n", passed, failed);
    std::fflush(stdout);
}

// What runs outside any test, for a crash report.
const char* stage = "the check that " PLUGIN_FILE_NAME " loads";

struct ExceptionName {
    DWORD code;
    const char* name;
};

const ExceptionName kExceptionNames[] = {
    { EXCEPTION_ACCESS_VIOLATION, "access violation" },
    { EXCEPTION_ILLEGAL_INSTRUCTION, "illegal instruction" },
    { EXCEPTION_PRIV_INSTRUCTION, "privileged instruction" },
    { EXCEPTION_INT_DIVIDE_BY_ZERO, "integer division by zero" },
    { EXCEPTION_STACK_OVERFLOW, "stack overflow" },
    { EXCEPTION_BREAKPOINT, "breakpoint" },
    { EXCEPTION_IN_PAGE_ERROR, "page not readable" },
    { EXCEPTION_DATATYPE_MISALIGNMENT, "misaligned data" },
};

std::string ExceptionText(DWORD code)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
    for (const ExceptionName& known : kExceptionNames) {
        if (known.code == code)
            return std::string(text) + ", " + known.name;
    }
    return text;
}

// The module the address lies in, as "NAME+0xOFFSET".
std::string Where(const void* address)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", address);
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<LPCWSTR>(address), &module))
        return text;
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(module, path, MAX_PATH);
    std::wstring name(path);
    size_t slash = name.find_last_of(L"\\/");
    char offset[16];
    std::snprintf(offset, sizeof offset, "+0x%lX",
        static_cast<unsigned long>(static_cast<const char*>(address) - reinterpret_cast<const char*>(module)));
    return std::string(text) + " (" + Utf8(name.substr(slash == std::wstring::npos ? 0 : slash + 1)) + offset + ")";
}

// The running test, or the stage outside one, failed in a way no test can
// go on from: it is counted as failed, and the run ends with its summary.
[[noreturn]] void EndRun(const std::string& what)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : stage;
    std::fflush(stdout);
    std::printf("\nselftest: FAILED: %s %s; the run cannot go on\n", name.c_str(), what.c_str());
    PrintSummary(ended ? ended->passed.load() : 0, (ended ? ended->failed.load() : 0) + 1);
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
    EndRun("crashed: exception " + ExceptionText(fault->ExceptionRecord->ExceptionCode) + " at "
        + Where(fault->ExceptionRecord->ExceptionAddress));
}

void ReportTermination()
{
    EndRun("ended the program: a C++ exception no one caught, or std::terminate");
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
    if (!Exists(BesideProgram(kPlayerFile)))
        return "there is no player.exe beside selftest.exe: the tests start it as a player in another process; "
               "run selftest in the unpacked folder, with all its files";
    if (!Exists(BesideProgram(kPluginFile)))
        return "there is no " PLUGIN_FILE_NAME " beside selftest.exe; run it in the unpacked folder";
    return "";
}

}

int main(int argc, char** argv)
{
    std::string refusal = WhyNot();
    if (!refusal.empty())
        return Refuse(refusal);
    SetUnhandledExceptionFilter(ReportCrash);
    std::set_terminate(ReportTermination);
    std::string problem = DllFileProblem(BesideProgram(kPluginFile), PLUGIN_FILE_NAME);
    if (!problem.empty()) {
        PrintLine("selftest: FAILED: " + problem + "; no test can run without a plug-in that loads");
        PrintSummary(0, 1);
        return kFailed;
    }
    ::testing::InitGoogleTest(&argc, argv);
    ended = new EndedTests;
    ::testing::UnitTest::GetInstance()->listeners().Append(ended);
    int status = RUN_ALL_TESTS();
    PrintSummary(ended->passed, ended->failed);
    return status == 0 && ended->failed == 0 ? 0 : kFailed;
}
