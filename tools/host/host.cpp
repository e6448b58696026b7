// A host simulator: loads a plug-in DLL by path, as the remote's host software
// does, and drives it from a script (script.h), one event a line. Its command
// line is kHostUsage (host_usage.h), printed by Usage().
//
// Without SCRIPT it reads standard input, until a "quit" line or its end.
// Either way the whole script is read before any code of the plug-in runs,
// with the handle and never the C runtime's stdin, which the plug-in shares:
// a plug-in that reads standard input finds its end, not the script.
// With --player-log it follows the stand-in player's log and shows what the
// player received for each event; --answer-about presses OK in each About
// box, for runs with nobody at the screen. Exits 0 only when the script
// called into the plug-in, every line was read and understood, every
// expectation met, every plug-in call returned as a cdecl function does and
// the player received nothing out of turn. Every other end (a crash, a call
// that does not return, a plug-in that ends the process or the calling
// thread, Ctrl-C) prints the summary last and exits 1; a module that is no
// plug-in is refused with status 2 before any of it runs.
//
// Two processes share the work (watcher.h): the one started watches a worker,
// host.exe started again, which loads the plug-in and runs the script.
#include "focus_report.h"
#include "host_usage.h"
#include "output.h"
#include "player_log.h"
#include "pe_image.h"
#include "plugin_image.h"
#include "plugin_thread.h"
#include "script.h"
#include "watcher.h"
#include "worker_records.h"
#include "../player/player_protocol.h"
#include "crash_words.h"
#include "stack_probe.h"
#include "thread_dialog.h"
#include "win32/paths_and_text.h"

#include <windows.h>

#include "../../plugin/remote_bridge.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <set>
#include <string>
#include <vector>

namespace {

const char kHostClass[] = "HostSimulatorWindow";
const DWORD kMarkTimeoutMs = 3000;
// How long the player is given, after the last event, for a late key to
// come, before the run's closing mark.
const DWORD kSettleMs = 500;
// How much of a returned name is read at most.
const size_t kLongestFunctionName = 4096;
const DWORD kComesToFrontMs = 1000;
const DWORD kPlayerStartsMs = 5000;
const DWORD kDefaultCallTimeoutMs = 10000;
const int kNoPlugin = 2;
const unsigned long kLongestCallTimeoutMs = 600000;
const unsigned kMostProgrammableFunctions = 256;

// The five exports, as found by name in the loaded module, with the types
// the plug-in's own header gives them.
struct Plugin {
#define HOST_PLUGIN_MEMBER(name) name##Function name;
    REMOTEBRIDGE_FOR_EACH_EXPORT(HOST_PLUGIN_MEMBER)
#undef HOST_PLUGIN_MEMBER
};

struct Options {
    HANDLE records = nullptr; // set in the worker alone
    std::wstring pluginPath;
    std::wstring scriptPath;
    std::wstring playerLogPath;
    bool answerAbout = false;
    DWORD callTimeoutMs = kDefaultCallTimeoutMs;
};

// Counted as the run goes, so that a run cut short can still say them; the
// watcher holds a copy, sent after each change.
Tally tally;
HANDLE records = nullptr;
CRITICAL_SECTION recordLock;

// The plug-in call in progress, for the report of a crash in it.
volatile LONG currentLine = 0;
const char* volatile currentCall = nullptr;
DWORD pluginThreadId = 0;
DWORD mainThreadId = 0;

void Record(const std::string& record)
{
    EnterCriticalSection(&recordLock);
    std::string line = record + "\n";
    DWORD written = 0;
    WriteFile(records, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    LeaveCriticalSection(&recordLock);
}

void SendTally()
{
    Record(TallyRecord(tally));
}

std::string CallAndLine()
{
    const char* call = currentCall;
    return ::CallAndLine(call ? call : "the host", call ? static_cast<int>(currentLine) : 0);
}

// Ends the worker's run from whichever thread found it over: the watcher
// prints the last words and the summary.
[[noreturn]] void EndRunFailed(const std::string& lastWords)
{
    SendTally();
    Record("end " + lastWords);
    SayLastLines("", "");
    EndProcessNow(1);
}

LONG WINAPI ReportCrash(EXCEPTION_POINTERS* exception)
{
    std::string what = ExceptionText(exception->ExceptionRecord->ExceptionCode) + " at "
        + WhereInModule(exception->ExceptionRecord->ExceptionAddress);
    const char* call = currentCall;
    DWORD thread = GetCurrentThreadId();
    if (thread == pluginThreadId && call && currentLine)
        EndRunFailed("line " + std::to_string(currentLine) + ": the plug-in crashed in " + call + ": " + what);
    if (thread == pluginThreadId && call)
        EndRunFailed(std::string("host: the plug-in crashed in ") + call + ": " + what);
    if (thread != pluginThreadId && thread != mainThreadId)
        EndRunFailed("host: the plug-in crashed on a thread the plug-in started: " + what);
    EndRunFailed("host: the host crashed: " + what);
}

// One call into the plug-in at a time, on the plug-in's thread; the watcher
// bounds it.
class Calls {
public:
    explicit Calls(DWORD bound) : timeoutMs(bound) { }

    bool Start()
    {
        bool started = thread.Start(kHostClass, "Host simulator");
        pluginThreadId = thread.Id();
        return started;
    }

    // Runs job as the call `name` for script line `line` (0: outside the
    // script); a call that ends its thread ends the run.
    template <class Job>
    void Make(int line, const char* name, Job job)
    {
        currentLine = line;
        currentCall = name;
        // The counts as they stand, for a run that ends in this call.
        SendTally();
        Record(CallRecord(line, name));
        StandardHandles before;
        if (!thread.Run(job))
            EndRunFailed("host: the plug-in ended the calling thread in " + CallAndLine());
        // What the plug-in printed with the C runtime the host shares goes
        // out now, to the watcher, as the plug-in's.
        std::fflush(stdout);
        std::fflush(stderr);
        Record("done");
        CheckHandles(line, name, before);
        currentCall = nullptr;
    }

    // Calls an export with 32-bit argument slots, as the host's cdecl caller
    // does, and says once per export when it removed its arguments itself.
    DWORD Export(int line, const char* name, const void* function, std::vector<DWORD> slots)
    {
        DWORD result = 0;
        int removed = 0;
        Make(line, name, [&] { result = CallWithSlots(function, slots.data(), static_cast<int>(slots.size()), &removed); });
        if (removed != 0 && slipped.insert(name).second) {
            ++tally.pluginFaults;
            SendTally();
            Say("%s: %s removed %d bytes of its arguments: the host expects cdecl\n",
                line ? ("line " + std::to_string(line)).c_str() : "host", name, removed);
        }
        return result;
    }

    DWORD ThreadId() const { return thread.Id(); }
    HWND Window() const { return thread.Window(); }
    DWORD TimeoutMs() const { return timeoutMs; }

private:
    // The process's standard handles, as a call found them.
    struct StandardHandles {
        HANDLE handles[3] = { GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
            GetStdHandle(STD_ERROR_HANDLE) };
    };

    // A plug-in shares the host's standard handles: one it replaced is put
    // back, and one it closed or replaced is a fault, said once a handle.
    void CheckHandles(int line, const char* name, const StandardHandles& before)
    {
        static const DWORD kWhich[] = { STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE };
        static const char* const kNames[] = { "input", "output", "error" };
        for (int i = 0; i < 3; ++i) {
            HANDLE was = before.handles[i];
            DWORD flags = 0;
            const char* what = nullptr;
            if (GetStdHandle(kWhich[i]) != was) {
                SetStdHandle(kWhich[i], was);
                what = "replaced";
            } else if (was && was != INVALID_HANDLE_VALUE && !GetHandleInformation(was, &flags)) {
                what = "closed";
            }
            if (!what || !handlesTouched.insert(i).second)
                continue;
            ++tally.pluginFaults;
            SendTally();
            Say("%s: %s %s the standard %s handle: a plug-in must leave the host's alone\n",
                line ? ("line " + std::to_string(line)).c_str() : "host", name, what, kNames[i]);
        }
    }

    PluginThread thread;
    DWORD timeoutMs;
    std::set<std::string> slipped;
    std::set<int> handlesTouched;
};

template <class Function>
const void* Address(Function function)
{
    return reinterpret_cast<const void*>(function);
}

template <class Function>
void Resolve(HMODULE module, const char* name, Function* function, std::string* missing)
{
    FARPROC address = GetProcAddress(module, name);
    *function = reinterpret_cast<Function>(reinterpret_cast<void*>(address));
    if (!address)
        *missing += std::string(missing->empty() ? "" : ", ") + name;
}

// The name to give LoadLibraryExW for the file at path: a name without an
// extension gets ".dll" added, unless it ends in a ".", which Windows drops.
std::wstring LoadName(const std::wstring& path)
{
    std::wstring::size_type slash = path.find_last_of(L"\\/");
    std::wstring::size_type dot = path.find_last_of(L'.');
    bool extension = dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
    return extension ? path : path + L".";
}

// Whether the module Windows loaded is the file at path (the file checked).
bool IsFile(HMODULE module, const std::wstring& path, std::wstring* name)
{
    *name = ModuleFileName(module);
    std::wstring plain = *name;
    while (!plain.empty() && plain.back() == L'.')
        plain.pop_back();
    return _wcsicmp(plain.c_str(), path.c_str()) == 0;
}

// Loads the file named (a full path, made so by the watcher, whose bytes it
// checked), exactly that file: never a DLL of that name found elsewhere by
// the search order, nor one with ".dll" added; and says so before anything
// else.
bool LoadPlugin(Calls* calls, const std::wstring& path, HMODULE* loaded, Plugin* plugin)
{
    HMODULE module = nullptr;
    DWORD error = 0;
    std::wstring name = LoadName(path);
    calls->Make(0, "DllMain (loading the plug-in)", [&] {
        module = LoadLibraryExW(name.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        error = GetLastError();
    });
    if (!module && error == ERROR_DLL_INIT_FAILED) {
        // The plug-in's own code said no: a fault of the plug-in, counted.
        Say("host: the plug-in refused to load: its DllMain returned FALSE (Windows error %lu)\n", error);
        ++tally.pluginFaults;
        return false;
    }
    if (!module) {
        Complain("host: cannot load the plug-in %s (Windows error %lu)\n", Utf8(path.c_str()).c_str(), error);
        return false;
    }
    std::wstring loadedName;
    if (!IsFile(module, path, &loadedName)) {
        Complain("host: asked to load %s, Windows loaded %s, which is not the file checked\n",
            Utf8(path.c_str()).c_str(), Utf8(loadedName.c_str()).c_str());
        return false;
    }
    Say("host: loaded %s\n", Utf8(loadedName.c_str()).c_str());
    std::string missing;
#define HOST_RESOLVE(export_name) Resolve(module, #export_name, &plugin->export_name, &missing);
    REMOTEBRIDGE_FOR_EACH_EXPORT(HOST_RESOLVE)
#undef HOST_RESOLVE
    if (!missing.empty()) {
        Complain("host: %s is not a plug-in: it does not export %s\n", Utf8(path.c_str()).c_str(), missing.c_str());
        return false;
    }
    *loaded = module;
    return true;
}

// Whether size bytes from address may be read, page by page as the memory
// manager sees them.
bool Readable(const char* address, size_t size)
{
    while (size > 0) {
        MEMORY_BASIC_INFORMATION region;
        if (!VirtualQuery(address, &region, sizeof region) || region.State != MEM_COMMIT
            || (region.Protect & (PAGE_NOACCESS | PAGE_GUARD))
            || !(region.Protect & (PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ
                | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)))
            return false;
        size_t left = static_cast<size_t>(static_cast<const char*>(region.BaseAddress) + region.RegionSize - address);
        if (left >= size)
            return true;
        address += left;
        size -= left;
    }
    return true;
}

// The NUL-ended string at address, if every byte of it up to its NUL (and
// at most kLongestFunctionName of them) can be read.
bool ReadName(const char* address, std::string* name)
{
    name->clear();
    for (size_t i = 0; i < kLongestFunctionName; ++i) {
        if (!Readable(address + i, 1))
            return false;
        if (address[i] == '\0')
            return true;
        *name += address[i];
    }
    return false;
}

void DescribePlugin(Calls* calls, const Plugin& plugin)
{
    DWORD mask = calls->Export(0, "WhatKeysDoYouWant", Address(plugin.WhatKeysDoYouWant), {});
    Say("wanted-keys mask: 0x%04lX\n", static_cast<unsigned long>(mask));
    // The host stops at the first null name; so does this, but not forever.
    WORD index = 0;
    for (; index < kMostProgrammableFunctions; ++index) {
        DWORD name = calls->Export(0, "EnumerateProgrammableFunction",
            Address(plugin.EnumerateProgrammableFunction), { index });
        if (!name)
            break;
        std::string text;
        if (!ReadName(reinterpret_cast<const char*>(static_cast<UINT_PTR>(name)), &text)) {
            ++tally.pluginFaults;
            SendTally();
            Say("host: EnumerateProgrammableFunction(%u) returned 0x%08lX, which is no name the host can read "
                "(no readable memory up to a NUL within %u bytes)\n",
                index, static_cast<unsigned long>(name), static_cast<unsigned>(kLongestFunctionName));
            return;
        }
        Say("programmable function %u: \"%s\"\n", index, Printable(text).c_str());
    }
    if (index == 0)
        Say("programmable functions: none\n");
}

// Under Wine's null graphics driver no window is ever seen, so a box that
// waits for a person waits for ever.
bool DisplayIsHeadless()
{
    char driver[32] = "";
    DWORD size = sizeof driver;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\Drivers", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    LONG read = RegQueryValueExA(key, "Graphics", nullptr, nullptr, reinterpret_cast<BYTE*>(driver), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS && std::strcmp(driver, "null") == 0;
}

// Which window is in front, as the host sees it (focus_report.h).
FrontWindow SeenInFront()
{
    HWND focus = FindWindowA(kFocusWindowClass, nullptr);
    HWND front = GetForegroundWindow();
    if (!focus)
        return NoFocusWindow;
    if (!front)
        return NoWindowInFront;
    if (front == focus)
        return FocusWindowInFront;
    if (GetWindow(front, GW_OWNER) == focus)
        return OwnedWindowInFront;
    if (front == FindWindowA(kKeyWindowClass, nullptr))
        return KeyWindowInFront;
    return OtherWindowInFront;
}

template <class Condition>
bool WaitUpTo(DWORD timeoutMs, Condition condition)
{
    DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start >= timeoutMs)
            return false;
        Sleep(5);
    }
    return true;
}

bool PlayerInFront()
{
    HWND front = GetForegroundWindow();
    return front && (front == FindWindowA(kKeyWindowClass, nullptr) || front == FindWindowA(kFocusWindowClass, nullptr));
}

// Watches, from a thread of its own (the box holds the calling thread), for
// the dialog box that the thread calling Configure shows, whatever its
// caption: presses OK in it when answering, or else tells the watcher that a
// person is reading it, which stops the call's bound, and that it was
// closed, which starts the bound again.
class BoxWatcher {
public:
    BoxWatcher(DWORD thread, DWORD bound, bool answering, int line)
        : boxThread(thread), timeoutMs(bound), answer(answering), scriptLine(line)
    {
        stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        desktop = GetThreadDesktop(GetCurrentThreadId());
        watcher = CreateThread(nullptr, 0, Main, this, 0, nullptr);
    }

    // Once Configure has returned: whether a box appeared, and what was done
    // with it.
    bool Finish(std::string* what)
    {
        SetEvent(stop);
        WaitForSingleObject(watcher, INFINITE);
        CloseHandle(watcher);
        CloseHandle(stop);
        *what = note;
        return appeared;
    }

private:
    static DWORD WINAPI Main(LPVOID self)
    {
        // The box is on the desktop of the thread that shows it.
        BoxWatcher* watcher = static_cast<BoxWatcher*>(self);
        if (watcher->desktop)
            SetThreadDesktop(watcher->desktop);
        watcher->Watch();
        return 0;
    }

    static BOOL CALLBACK FindText(HWND child, LPARAM found)
    {
        char className[16] = "";
        char text[512] = "";
        GetClassNameA(child, className, sizeof className);
        if (_stricmp(className, "Static") != 0 || GetWindowTextA(child, text, sizeof text) <= 0)
            return TRUE;
        *reinterpret_cast<std::string*>(found) = text;
        return FALSE;
    }

    // "the box "About": "its text"", as the report shows it.
    static std::string Describe(HWND box)
    {
        char caption[128] = "";
        char text[512] = "";
        GetWindowTextA(box, caption, sizeof caption);
        // A message box's text is its static control 0xFFFF; another box's,
        // its first static text.
        std::string body = GetDlgItemTextA(box, 0xFFFF, text, sizeof text) > 0 ? text : "";
        if (body.empty())
            EnumChildWindows(box, FindText, reinterpret_cast<LPARAM>(&body));
        return "the box \"" + Printable(caption, 40) + "\": \"" + Printable(body, 120) + "\"";
    }

    void Watch()
    {
        DWORD start = GetTickCount();
        for (;;) {
            HWND box = DialogOfThread(boxThread, false);
            if (box) {
                appeared = true;
                std::string described = Describe(box);
                if (answer) {
                    Answer(box, described);
                } else {
                    note = "a person closed " + described;
                    Record("box");
                    Say("line %d: %s is up: the host waits for it to be closed\n", scriptLine, described.c_str());
                    WaitUntilClosed(box);
                }
                return;
            }
            if (WaitForSingleObject(stop, 5) == WAIT_OBJECT_0)
                return;
            if (answer && GetTickCount() - start >= timeoutMs)
                return;
        }
    }

    // Once the box is gone (or the call has returned), the call is bounded
    // again from that moment.
    void WaitUntilClosed(HWND box)
    {
        while (IsWindow(box) && IsWindowVisible(box)) {
            if (WaitForSingleObject(stop, 5) == WAIT_OBJECT_0)
                return;
        }
        Record("closed");
    }

    void Answer(HWND box, const std::string& described)
    {
        HWND ok = GetDlgItem(box, IDOK);
        DWORD_PTR result;
        if (!ok) {
            note = described + " has no OK button: the host could not answer it";
            return;
        }
        if (!SendMessageTimeoutA(ok, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &result)) {
            note = described + " did not take the press of its OK button";
            return;
        }
        note = "the host pressed OK in " + described;
    }

    DWORD boxThread;
    DWORD timeoutMs;
    bool answer;
    int scriptLine;
    HANDLE stop;
    HANDLE watcher;
    HDESK desktop = nullptr; // the desktop of the thread that shows the box
    bool appeared = false;
    std::string note;
};

// What one event did: the line to print, and the answer it had.
struct Outcome {
    std::string description;
    unsigned long answer;
    bool delivers; // a key or function event: the player is asked what it got
};

std::string Taken(BOOL answer)
{
    return answer ? "taken (1)" : "not taken (0)";
}

class Host {
public:
    Host(const Plugin& loaded, const Options& chosen, PlayerLog* log, Calls* bounded)
        : plugin(loaded), options(chosen), player(log), calls(bounded), headless(DisplayIsHeadless())
    {
        if (!player->Active())
            return;
        // The player's start-up lines are nobody's: wait for a player just
        // started to be ready, then let a first mark draw the line.
        std::string problem = player->WaitUntilReady(kPlayerStartsMs);
        if (!problem.empty())
            Say("host: --player-log: %s\n", problem.c_str());
        Mark();
    }

    // Acts on every line of the script, read whole beforehand.
    void Run(const std::vector<std::string>& script)
    {
        int number = 1;
        for (const std::string& text : script) {
            if (!Line(number++, text))
                break;
        }
    }

    // The run's status; a run that made no call into the plug-in checked
    // nothing.
    int Finish()
    {
        if (player->Active() && haveEvent) {
            // What came after the last event's end: late, or from elsewhere.
            Sleep(kSettleMs);
            PlayerReport after = Mark();
            OutOfTurn(after, 0);
            AnotherHost(after);
        }
        if (tally.events == 0)
            Say("host: the script holds no events: nothing was checked\n");
        else if (tally.calls == 0)
            Say("host: no line of the script calls into the plug-in (key, function, focus or about): nothing was "
                "checked\n");
        SendTally();
        return tally.calls > 0 && tally.unmet == 0 && tally.badLines == 0 && tally.pluginFaults == 0
                && tally.playerFaults == 0
            ? 0
            : 1;
    }

private:
    // Acts on one line; false when it ends the run.
    bool Line(int number, const std::string& text)
    {
        bool going = Act(number, text);
        SendTally();
        return going;
    }

    bool Act(int number, const std::string& text)
    {
        ScriptLine line;
        std::string error;
        if (!ParseScriptLine(text, &line, &error)) {
            BadLine(number, error);
            return true;
        }
        switch (line.action) {
        case BlankLine:
            return true;
        case QuitAction:
            return false;
        case WaitAction:
            Say("line %d: wait %lu ms\n", number, line.number);
            Sleep(static_cast<DWORD>(line.number));
            return true;
        case ExpectAnswer:
        case ExpectReceived:
            Expect(number, line, text);
            return true;
        case KeyAction:
        case FunctionAction:
        case FocusAction:
        case AboutAction:
            ++tally.calls;
            break;
        default:
            break;
        }
        ++tally.events;
        // Each event between two marks: what the player logged since the
        // last event's end is no event's.
        if (player->Active()) {
            PlayerReport before = Mark();
            OutOfTurn(before, number);
            AnotherHost(before);
        }
        last = Perform(number, line);
        haveEvent = true;
        Say("line %d: %s\n", number, last.description.c_str());
        report = PlayerReport { PlayerReport::NotFollowed, "", {} };
        if (player->Active()) {
            report = Mark();
            ShowReport(report, last.delivers);
            AnotherHost(report);
        }
        return true;
    }

    // The player's lines up to its answer to a new mark. A player that does
    // not answer fails the run, said once; it is not asked again, so that
    // the run ends soon.
    PlayerReport Mark()
    {
        if (unanswered)
            return PlayerReport { PlayerReport::NoAnswer, "the player did not answer an earlier mark", {} };
        PlayerReport answer = player->UpToNextMark(kMarkTimeoutMs);
        if (answer.status == PlayerReport::Answered)
            return answer;
        unanswered = true;
        ++tally.playerFaults;
        SendTally();
        Say("host: the player never answered the host's mark (%s): is %s the log of the player that is running?\n",
            answer.why.c_str(), Utf8(options.playerLogPath.c_str()).c_str());
        return answer;
    }

    // Lines the player logged between two events (before line `number`, or
    // after the last event when 0) fail the run.
    void OutOfTurn(const PlayerReport& between, int number)
    {
        if (between.lines.empty())
            return;
        std::string shown;
        for (const std::string& line : between.lines) {
            std::string item = ReceivedItem(line);
            shown += (shown.empty() ? "" : ", ") + Printable(item.empty() ? line : item, 60);
        }
        ++tally.playerFaults;
        if (number)
            Say("line %d: out of turn: before this event, after the last one had ended, the player received %s (late, "
                "or from elsewhere)\n",
                number, shown.c_str());
        else
            Say("host: out of turn: after the last event had ended, the player received %s (late, or from "
                "elsewhere)\n",
                shown.c_str());
    }

    void AnotherHost(const PlayerReport& shown)
    {
        if (!shown.foreign || toldOfAnotherHost)
            return;
        toldOfAnotherHost = true;
        ++tally.playerFaults;
        Say("host: another host is driving this player: marks of another run came among this run's, so what the "
            "player received cannot be told apart\n");
    }

    void BadLine(int number, const std::string& error)
    {
        Say("line %d: error: %s\n", number, error.c_str());
        ++tally.badLines;
    }

    Outcome Perform(int number, const ScriptLine& line)
    {
        switch (line.action) {
        case KeyAction:
            return PressKey(number, static_cast<WORD>(line.number), static_cast<WORD>(line.state));
        case FunctionAction:
            return CallFunction(number, static_cast<WORD>(line.number), static_cast<WORD>(line.state));
        case FocusAction:
            return AskFocus(number);
        case AboutAction:
            return ShowAbout(number);
        case FrontHostAction:
            return FrontHost();
        case FrontPlayerAction:
            return FrontPlayer();
        default:
            return Outcome { "", 0, false };
        }
    }

    BOOL HandleKey(int number, BOOL isFunction, WORD code, WORD state)
    {
        return static_cast<BOOL>(calls->Export(number, "HandleKey", Address(plugin.HandleKey),
            { static_cast<DWORD>(isFunction), code, state }));
    }

    Outcome PressKey(int number, WORD code, WORD state)
    {
        BOOL answer = HandleKey(number, FALSE, code, state);
        return Outcome { "key " + std::to_string(code) + " state " + std::to_string(state) + ": " + Taken(answer),
            static_cast<unsigned long>(answer), true };
    }

    Outcome CallFunction(int number, WORD index, WORD state)
    {
        BOOL answer = HandleKey(number, TRUE, index, state);
        // A window of another process comes to the front a moment later;
        // the player is asked what it got only once it had the chance.
        if (answer)
            WaitUpTo(kComesToFrontMs, PlayerInFront);
        return Outcome { "function " + std::to_string(index) + " state " + std::to_string(state) + ": " + Taken(answer),
            static_cast<unsigned long>(answer), true };
    }

    Outcome AskFocus(int number)
    {
        BOOL answer = static_cast<BOOL>(
            calls->Export(number, "AreYouInFocus", Address(plugin.AreYouInFocus), {}));
        return Outcome { std::string("focus: ") + (answer ? "in focus (1): " : "not in focus (0): ")
                + FocusExplanation(SeenInFront(), answer != FALSE),
            static_cast<unsigned long>(answer), false };
    }

    Outcome ShowAbout(int number)
    {
        bool answering = options.answerAbout || headless;
        BoxWatcher watcher(calls->ThreadId(), calls->TimeoutMs(), answering, number);
        int answer = static_cast<int>(calls->Export(number, "Configure", Address(plugin.Configure),
            { static_cast<DWORD>(reinterpret_cast<UINT_PTR>(calls->Window())) }));
        std::string what;
        std::string description = "about: the box returned " + std::to_string(answer);
        if (!watcher.Finish(&what)) {
            ++tally.pluginFaults;
            description += ", but no box appeared: Configure must show its box";
        } else if (!options.answerAbout && headless) {
            description += "; no box can be seen on this headless display: " + what;
        } else {
            description += "; " + what;
        }
        return Outcome { description, static_cast<unsigned long>(answer), false };
    }

    Outcome FrontHost()
    {
        HWND hostWindow = calls->Window();
        SetForegroundWindow(hostWindow);
        bool front = WaitUpTo(kComesToFrontMs, [&] { return GetForegroundWindow() == hostWindow; });
        return Outcome { std::string("front host: ")
                + (front ? "the host's window is in front" : "could not bring it to the front"),
            front ? 1ul : 0ul, false };
    }

    Outcome FrontPlayer()
    {
        HWND focus = FindWindowA(kFocusWindowClass, nullptr);
        bool front = focus && SetForegroundWindow(focus)
            && WaitUpTo(kComesToFrontMs, [&] { return GetForegroundWindow() == focus; });
        return Outcome { std::string("front player: ")
                + (front ? "the player's focus window is in front" : "no player window came to the front"),
            front ? 1ul : 0ul, false };
    }

    // Repeated lines are shown once, with their count.
    void ShowReport(const PlayerReport& shown, bool delivers)
    {
        for (const RepeatedLine& repeated : CollapseRepeats(shown.lines)) {
            if (repeated.count > 1)
                Say("    player: %s (%lu times)\n", Printable(repeated.line).c_str(),
                    static_cast<unsigned long>(repeated.count));
            else
                Say("    player: %s\n", Printable(repeated.line).c_str());
        }
        if (shown.status == PlayerReport::NoAnswer)
            Say("    player: (%s)\n", shown.why.c_str());
        else if (shown.lines.empty() && delivers)
            Say("    player: (nothing)\n");
    }

    void Expect(int number, const ScriptLine& line, const std::string& text)
    {
        if (!haveEvent) {
            BadLine(number, "an expectation before any event: there is nothing to expect of yet");
            return;
        }
        std::string difference = CheckExpectation(line, last.answer, report);
        ++tally.expectations;
        std::string expectation = text.substr(0, text.find('#'));
        expectation = expectation.substr(expectation.find_first_not_of(" \t"));
        expectation = Printable(expectation.substr(0, expectation.find_last_not_of(" \t") + 1));
        if (difference.empty()) {
            Say("    ok: %s\n", expectation.c_str());
            return;
        }
        ++tally.unmet;
        Say("line %d: NOT MET: %s: %s\n", number, expectation.c_str(), difference.c_str());
    }

    Plugin plugin;
    Options options;
    PlayerLog* player;
    Calls* calls;
    bool headless;
    bool haveEvent = false;
    bool toldOfAnotherHost = false;
    bool unanswered = false;
    Outcome last { "", 0, false };
    PlayerReport report { PlayerReport::NotFollowed, "", {} };
};

int Usage()
{
    Complain("usage: %s\n", kHostUsage);
    return 2;
}

// Why a file named on the command line could not be opened, to follow its
// name: a folder is said to be one, not given as Windows' access denied.
std::string OpenProblem(const std::wstring& path, DWORD error)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ": it is a folder, not a file";
    return " (Windows error " + std::to_string(error) + ")";
}

// The path made full against the current folder, once, so that a plug-in
// that changes that folder changes nothing; "" when it is no path.
std::wstring FullPath(const std::wstring& path)
{
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    if (length >= full.size()) {
        full.resize(length + 1);
        length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    }
    if (length == 0 || length >= full.size())
        return L"";
    full.resize(length);
    return full;
}

bool ReadTimeout(const wchar_t* text, DWORD* ms)
{
    wchar_t* end = nullptr;
    unsigned long value = std::wcstoul(text, &end, 10);
    if (!*text || *end || value == 0 || value > kLongestCallTimeoutMs || text[0] == L'-')
        return false;
    *ms = static_cast<DWORD>(value);
    return true;
}

// Reads the options; 0 when they are good, or the status to end with.
int ReadOptions(int argc, wchar_t** argv, int first, Options* options)
{
    for (int i = first; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--player-log") == 0 && i + 1 < argc) {
            options->playerLogPath = argv[++i];
        } else if (std::wcscmp(argv[i], L"--answer-about") == 0) {
            options->answerAbout = true;
        } else if (std::wcscmp(argv[i], L"--call-timeout") == 0 && i + 1 < argc) {
            if (!ReadTimeout(argv[++i], &options->callTimeoutMs)) {
                Complain("host: --call-timeout needs milliseconds, from 1 to %lu\n", kLongestCallTimeoutMs);
                return Usage();
            }
        } else if (argv[i][0] == L'-' && argv[i][1] != L'\0') {
            return Usage();
        } else if (options->pluginPath.empty()) {
            options->pluginPath = argv[i];
        } else if (options->scriptPath.empty()) {
            options->scriptPath = argv[i];
        } else {
            return Usage();
        }
    }
    return options->pluginPath.empty() ? Usage() : 0;
}

// The script's lines, read through file (a script is bytes: no end-of-file
// character, no line-end translation) up to its end or a "quit" line; read
// is false when a read failed, which drops the line it cut short.
std::vector<std::string> ReadScript(HANDLE file, bool* read)
{
    char buffer[4096];
    DWORD got = 0;
    DWORD at = 0;
    bool failed = false;
    ScriptReader reader([&]() -> int {
        if (at == got) {
            at = 0;
            got = 0;
            if (!file || file == INVALID_HANDLE_VALUE || !ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
                DWORD error = GetLastError();
                // A pipe whose writer has gone has ended, not failed.
                failed = file && file != INVALID_HANDLE_VALUE && error != ERROR_BROKEN_PIPE
                    && error != ERROR_HANDLE_EOF;
                return failed ? ScriptReader::kFailed : ScriptReader::kEnd;
            }
            if (got == 0)
                return ScriptReader::kEnd;
        }
        return static_cast<unsigned char>(buffer[at++]);
    });
    std::vector<std::string> lines;
    std::string text;
    while (reader.NextLine(&text)) {
        lines.push_back(text);
        ScriptLine line;
        std::string error;
        if (ParseScriptLine(text, &line, &error) && line.action == QuitAction)
            break;
    }
    *read = !reader.Failed();
    return lines;
}

// The first process: the paths made full, the module read for the five
// exports, then the worker, watched.
int Watch(Options options)
{
    std::wstring given = options.pluginPath;
    for (std::wstring* path : { &options.pluginPath, &options.scriptPath, &options.playerLogPath }) {
        if (path->empty())
            continue;
        std::wstring full = FullPath(*path);
        if (full.empty()) {
            Complain("host: %s is not a path (Windows error %lu)\n", Utf8(path->c_str()).c_str(), GetLastError());
            return 1;
        }
        *path = full;
    }
    std::string bytes;
    DWORD error = ReadFileBytes(options.pluginPath, kLargestModuleFile, &bytes);
    if (error != ERROR_SUCCESS) {
        Complain("host: cannot load the plug-in %s%s\n", Utf8(given.c_str()).c_str(),
            OpenProblem(options.pluginPath, error).c_str());
        return 1;
    }
    std::vector<std::string> exports;
#define HOST_EXPORT_NAME(name) exports.push_back(#name);
    REMOTEBRIDGE_FOR_EACH_EXPORT(HOST_EXPORT_NAME)
#undef HOST_EXPORT_NAME
    std::string problem = bytes.size() > kLargestModuleFile
        ? "it is larger than " + std::to_string(kLargestModuleFile / 1024 / 1024) + " MB"
        : PluginImageProblem(bytes, exports);
    if (!problem.empty()) {
        Complain("host: %s is not a plug-in: %s\n", Utf8(given.c_str()).c_str(), problem.c_str());
        return kNoPlugin;
    }
    std::vector<std::wstring> arguments;
    if (!options.playerLogPath.empty())
        arguments.insert(arguments.end(), { L"--player-log", options.playerLogPath });
    if (options.answerAbout)
        arguments.push_back(L"--answer-about");
    arguments.insert(arguments.end(), { L"--call-timeout", std::to_wstring(options.callTimeoutMs) });
    arguments.push_back(options.pluginPath);
    if (!options.scriptPath.empty())
        arguments.push_back(options.scriptPath);
    return WatchWorker(arguments, options.callTimeoutMs);
}

// The worker: loads the plug-in and runs the script, telling the watcher
// each call it makes.
int Work(const Options& options)
{
    records = options.records;
    InitializeCriticalSection(&recordLock);
    mainThreadId = GetCurrentThreadId();
    // Ctrl-C is the watcher's to report; the worker is ended by it.
    SetConsoleCtrlHandler(nullptr, TRUE);
    HANDLE scriptFile = GetStdHandle(STD_INPUT_HANDLE);
    if (!options.scriptPath.empty()) {
        scriptFile = CreateFileW(options.scriptPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
            OPEN_EXISTING, 0, nullptr);
        if (scriptFile == INVALID_HANDLE_VALUE) {
            DWORD error = GetLastError();
            Complain("host: cannot open the script %s%s\n", Utf8(options.scriptPath.c_str()).c_str(),
                OpenProblem(options.scriptPath, error).c_str());
            Record("stop 1");
            return 1;
        }
    }
    bool scriptRead = true;
    std::vector<std::string> script = ReadScript(scriptFile, &scriptRead);
    if (!options.scriptPath.empty())
        CloseHandle(scriptFile);
    PlayerLog player;
    if (!options.playerLogPath.empty()) {
        std::string problem = player.Open(options.playerLogPath.c_str());
        if (!problem.empty()) {
            Complain("host: --player-log: %s\n", problem.c_str());
            Record("stop 1");
            return 1;
        }
    }
    SetUnhandledExceptionFilter(ReportCrash);
    Calls calls(options.callTimeoutMs);
    if (!calls.Start()) {
        Complain("host: cannot start the plug-in's thread (Windows error %lu)\n", GetLastError());
        Record("stop 1");
        return 1;
    }
    Plugin plugin;
    HMODULE module = nullptr;
    if (!LoadPlugin(&calls, options.pluginPath, &module, &plugin)) {
        // A refusal of the plug-in's own ends with the summary that counts it.
        if (tally.pluginFaults) {
            SendTally();
            Record("finish 1");
        } else {
            Record("stop 1");
        }
        return 1;
    }
    // The paths as the run uses them, made full at its start.
    if (!options.scriptPath.empty())
        Say("host: script %s\n", Utf8(options.scriptPath.c_str()).c_str());
    if (!options.playerLogPath.empty())
        Say("host: player's log %s\n", Utf8(options.playerLogPath.c_str()).c_str());
    DescribePlugin(&calls, plugin);

    Host host(plugin, options, &player, &calls);
    host.Run(script);
    if (!scriptRead) {
        Say("host: cannot read the script: the read failed\n");
        ++tally.badLines;
    }
    int status = host.Finish();
    calls.Make(0, "DllMain (unloading the plug-in)", [module] { FreeLibrary(module); });
    if (OutputLost()) {
        ComplainOfLostOutput();
        status = 1;
    }
    SendTally();
    Record("finish " + std::to_string(status));
    return status;
}

HANDLE HandleArgument(const wchar_t* text)
{
    return reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(std::wcstoul(text, nullptr, 10)));
}

// A stream of the report's on handle, one the plug-in cannot reach through
// the standard handles or the C runtime's stdout and stderr; nullptr when
// there is none (the report then goes where it would have gone).
FILE* ReportStream(HANDLE handle)
{
    if (!handle)
        return nullptr;
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_TEXT);
    return descriptor < 0 ? nullptr : _fdopen(descriptor, "w");
}

}

int wmain(int argc, wchar_t** argv)
{
    Options options;
    int first = 1;
    if (argc > 4 && std::wcscmp(argv[1], kWorkerOption) == 0) {
        options.records = HandleArgument(argv[2]);
        if (GetFileType(options.records) != FILE_TYPE_PIPE)
            return Usage();
        // Not for what the plug-in starts.
        SetHandleInformation(options.records, HANDLE_FLAG_INHERIT, 0);
        UseReportStreams(ReportStream(HandleArgument(argv[3])), ReportStream(HandleArgument(argv[4])));
        first = 5;
    }
    int refused = ReadOptions(argc, argv, first, &options);
    if (refused)
        return refused;
    int status = options.records ? Work(options) : Watch(options);
    EndProcessNow(static_cast<unsigned>(status));
}
