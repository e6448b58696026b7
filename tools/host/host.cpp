// A host simulator: loads a plug-in DLL by path, as the remote's host software
// does, and drives it from a script (script.h), one event a line. Its command
// line is kHostUsage (host_usage.h), printed by Usage().
//
// Without SCRIPT it reads standard input, until a "quit" line or its end.
// With --player-log it follows the stand-in player's log and shows what the
// player received for each event; --answer-about presses OK in each About
// box, for runs with nobody at the screen. Exits 0 only when at least one
// event ran, every line was read and understood, every expectation met and
// every plug-in call returned as a cdecl function does. Every other end (a
// crash, a call that does not return, a plug-in that ends the process, Ctrl-C)
// prints the summary last and exits 1.
#include "exit_hooks.h"
#include "focus_report.h"
#include "host_usage.h"
#include "output.h"
#include "player_log.h"
#include "plugin_thread.h"
#include "script.h"
#include "../player/player_protocol.h"
#include "stack_probe.h"

#include <windows.h>

#include "../../plugin/remote_bridge.h"

#include <atomic>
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
const DWORD kComesToFrontMs = 1000;
const DWORD kPlayerStartsMs = 5000;
const DWORD kDefaultCallTimeoutMs = 10000;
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
    const wchar_t* pluginPath = nullptr;
    const wchar_t* scriptPath = nullptr;
    const wchar_t* playerLogPath = nullptr;
    bool answerAbout = false;
    DWORD callTimeoutMs = kDefaultCallTimeoutMs;
};

// Counted as the run goes, so that a run cut short can still say them.
struct Tally {
    std::atomic<int> events { 0 };
    std::atomic<int> expectations { 0 };
    std::atomic<int> unmet { 0 };
    std::atomic<int> badLines { 0 };
    std::atomic<int> pluginFaults { 0 };
};

Tally tally;

// The plug-in call in progress, for the report of a crash, a hang or an end
// inside it.
std::atomic<int> currentLine { 0 };
std::atomic<const char*> currentCall { nullptr };

std::string Summary()
{
    std::string summary = "host: " + std::to_string(tally.events) + " events; "
        + std::to_string(tally.expectations - tally.unmet) + " of " + std::to_string(tally.expectations)
        + " expectations met; " + std::to_string(tally.badLines) + " bad lines";
    if (tally.pluginFaults)
        summary += "; " + std::to_string(tally.pluginFaults) + " plug-in faults";
    return summary;
}

// "HandleKey (line 3)", or the call alone outside the script.
std::string CallAndLine()
{
    const char* call = currentCall;
    std::string named = call ? call : "the host";
    if (call && currentLine)
        named += " (line " + std::to_string(currentLine.load()) + ")";
    return named;
}

// Ends the run from whichever thread found it over: its last words, the
// summary, status 1. A second ending meanwhile waits for the first.
[[noreturn]] void EndRunFailed(const std::string& lastWords)
{
    SayLastLines(lastWords, Summary());
    EndProcessNow(1);
}

LONG WINAPI ReportCrash(EXCEPTION_POINTERS* exception)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", exception->ExceptionRecord->ExceptionCode);
    const char* call = currentCall;
    if (call && currentLine)
        EndRunFailed("line " + std::to_string(currentLine.load()) + ": the plug-in crashed in " + call + " (exception "
            + code + ")");
    if (call)
        EndRunFailed(std::string("host: the plug-in crashed in ") + call + " (exception " + code + ")");
    EndRunFailed(std::string("host: crashed (exception ") + code + ")");
}

BOOL WINAPI ReportInterruption(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    EndRunFailed("host: interrupted; the run is cut short");
}

void ReportProcessEnd(const std::string& how)
{
    EndRunFailed("host: the plug-in ended the process in " + CallAndLine() + " by calling " + how);
}

std::string Milliseconds(DWORD ms)
{
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// One bounded call into the plug-in at a time, on the plug-in's thread.
class Calls {
public:
    explicit Calls(DWORD bound) : timeoutMs(bound) { }

    bool Start() { return thread.Start(kHostClass, "Host simulator"); }

    // Runs job as the call `name` for script line `line` (0: outside the
    // script); a call that does not return in time ends the run.
    template <class Job>
    void Make(int line, const char* name, Job job)
    {
        currentLine = line;
        currentCall = name;
        if (!thread.Run(job, timeoutMs))
            EndRunFailed("host: " + CallAndLine() + " did not return within " + Milliseconds(timeoutMs));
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
            Say("%s: %s removed %d bytes of its arguments: the host expects cdecl\n",
                line ? ("line " + std::to_string(line)).c_str() : "host", name, removed);
        }
        return result;
    }

    DWORD ThreadId() const { return thread.Id(); }
    HWND Window() const { return thread.Window(); }
    DWORD TimeoutMs() const { return timeoutMs; }

private:
    PluginThread thread;
    DWORD timeoutMs;
    std::set<std::string> slipped;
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

// Loads the file named, relative to the current folder when the name is
// relative (never a DLL of that name found elsewhere by the search order),
// and says which file it loaded before anything else.
bool LoadPlugin(Calls* calls, const wchar_t* path, HMODULE* loaded, Plugin* plugin)
{
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(path, static_cast<DWORD>(full.size()), &full[0], nullptr);
    if (length >= full.size()) {
        full.resize(length + 1);
        length = GetFullPathNameW(path, static_cast<DWORD>(full.size()), &full[0], nullptr);
    }
    if (length == 0 || length >= full.size()) {
        Complain("host: cannot load the plug-in %s: not a path (Windows error %lu)\n", Utf8(path).c_str(), GetLastError());
        return false;
    }
    full.resize(length);
    HMODULE module = nullptr;
    DWORD error = 0;
    calls->Make(0, "DllMain (loading the plug-in)", [&] {
        module = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        error = GetLastError();
    });
    if (!module) {
        Complain("host: cannot load the plug-in %s (Windows error %lu)\n", Utf8(path).c_str(), error);
        return false;
    }
    std::wstring name(32768, L'\0');
    name.resize(GetModuleFileNameW(module, &name[0], static_cast<DWORD>(name.size())));
    Say("host: loaded %s\n", Utf8(name.c_str()).c_str());
    HookProcessEnds(module, ReportProcessEnd);
    std::string missing;
#define HOST_RESOLVE(export_name) Resolve(module, #export_name, &plugin->export_name, &missing);
    REMOTEBRIDGE_FOR_EACH_EXPORT(HOST_RESOLVE)
#undef HOST_RESOLVE
    if (!missing.empty()) {
        Complain("host: %s is not a plug-in: it does not export %s\n", Utf8(path).c_str(), missing.c_str());
        return false;
    }
    *loaded = module;
    return true;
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
        Say("programmable function %u: \"%s\"\n", index, Printable(reinterpret_cast<LPCSTR>(name)).c_str());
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

// Presses OK in the dialog box that the thread calling Configure shows,
// whatever its caption, from a thread of its own (the box holds the calling
// thread). Its note says what it did when that was not simply pressing OK.
class OkPresser {
public:
    OkPresser(DWORD thread, DWORD bound) : boxThread(thread), timeoutMs(bound)
    {
        stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        desktop = GetThreadDesktop(GetCurrentThreadId());
        presser = CreateThread(nullptr, 0, Main, this, 0, nullptr);
    }

    // Once Configure has returned: what the presser did.
    std::string Finish()
    {
        SetEvent(stop);
        WaitForSingleObject(presser, INFINITE);
        CloseHandle(presser);
        CloseHandle(stop);
        return note;
    }

private:
    static DWORD WINAPI Main(LPVOID self)
    {
        // The box is on the desktop of the thread that shows it.
        OkPresser* presser = static_cast<OkPresser*>(self);
        if (presser->desktop)
            SetThreadDesktop(presser->desktop);
        presser->Press();
        return 0;
    }

    static BOOL CALLBACK FindBox(HWND window, LPARAM found)
    {
        char className[16] = "";
        GetClassNameA(window, className, sizeof className);
        if (std::strcmp(className, "#32770") != 0)
            return TRUE;
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }

    void Press()
    {
        DWORD start = GetTickCount();
        for (;;) {
            HWND box = nullptr;
            EnumThreadWindows(boxThread, FindBox, reinterpret_cast<LPARAM>(&box));
            if (box) {
                Answer(box);
                return;
            }
            if (WaitForSingleObject(stop, 5) == WAIT_OBJECT_0) {
                note = " (no box appeared)";
                return;
            }
            if (GetTickCount() - start >= timeoutMs) {
                note = " (no box appeared within " + Milliseconds(timeoutMs) + ")";
                return;
            }
        }
    }

    void Answer(HWND box)
    {
        char caption[128] = "";
        GetWindowTextA(box, caption, sizeof caption);
        HWND ok = GetDlgItem(box, IDOK);
        DWORD_PTR result;
        if (!ok) {
            note = " (the box \"" + Printable(caption, 40) + "\" has no OK button: the host could not answer it)";
            return;
        }
        if (!SendMessageTimeoutA(ok, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &result))
            note = " (the box \"" + Printable(caption, 40) + "\" did not take the press of its OK button)";
    }

    DWORD boxThread;
    DWORD timeoutMs;
    HANDLE stop;
    HANDLE presser;
    HDESK desktop = nullptr; // the desktop of the thread that shows the box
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
        else
            player->UpToNextMark(kMarkTimeoutMs);
    }

    // Reads and acts on every line; false when the input could not be read.
    bool Run(FILE* script)
    {
        ScriptReader reader([script] {
            int c = std::fgetc(script);
            if (c != EOF)
                return c;
            return std::ferror(script) ? ScriptReader::kFailed : ScriptReader::kEnd;
        });
        std::string text;
        for (int number = 1; reader.NextLine(&text); ++number) {
            if (!Line(number, text))
                break;
        }
        return !reader.Failed();
    }

    // The run's status; a run that performed no event checked nothing.
    int Finish() const
    {
        if (tally.events == 0)
            Say("host: the script holds no events: nothing was checked\n");
        return tally.events > 0 && tally.unmet == 0 && tally.badLines == 0 && tally.pluginFaults == 0 ? 0 : 1;
    }

private:
    // Acts on one line; false when it ends the run.
    bool Line(int number, const std::string& text)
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
        default:
            break;
        }
        ++tally.events;
        last = Perform(number, line);
        haveEvent = true;
        Say("line %d: %s\n", number, last.description.c_str());
        report = PlayerReport { PlayerReport::NotFollowed, "", {} };
        if (player->Active()) {
            report = player->UpToNextMark(kMarkTimeoutMs);
            ShowReport(report, last.delivers);
        }
        return true;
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
        std::string note;
        OkPresser* presser = nullptr;
        if (options.answerAbout || headless) {
            if (!options.answerAbout)
                note = " (the box cannot be seen on this headless display, so the host pressed OK)";
            presser = new OkPresser(calls->ThreadId(), calls->TimeoutMs());
        }
        int answer = static_cast<int>(calls->Export(number, "Configure", Address(plugin.Configure),
            { static_cast<DWORD>(reinterpret_cast<UINT_PTR>(calls->Window())) }));
        if (presser) {
            std::string pressed = presser->Finish();
            delete presser;
            if (!pressed.empty())
                note = pressed;
        }
        return Outcome { "about: the box returned " + std::to_string(answer) + note, static_cast<unsigned long>(answer),
            false };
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
    Outcome last { "", 0, false };
    PlayerReport report { PlayerReport::NotFollowed, "", {} };
};

int Usage()
{
    Complain("usage: %s\n", kHostUsage);
    return 2;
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

}

int wmain(int argc, wchar_t** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--player-log") == 0 && i + 1 < argc) {
            options.playerLogPath = argv[++i];
        } else if (std::wcscmp(argv[i], L"--answer-about") == 0) {
            options.answerAbout = true;
        } else if (std::wcscmp(argv[i], L"--call-timeout") == 0 && i + 1 < argc) {
            if (!ReadTimeout(argv[++i], &options.callTimeoutMs)) {
                Complain("host: --call-timeout needs milliseconds, from 1 to %lu\n", kLongestCallTimeoutMs);
                return Usage();
            }
        } else if (argv[i][0] == L'-' && argv[i][1] != L'\0') {
            return Usage();
        } else if (!options.pluginPath) {
            options.pluginPath = argv[i];
        } else if (!options.scriptPath) {
            options.scriptPath = argv[i];
        } else {
            return Usage();
        }
    }
    if (!options.pluginPath)
        return Usage();

    // A script is bytes: no end-of-file character, no line-end translation.
    FILE* script = stdin;
    _setmode(_fileno(stdin), _O_BINARY);
    if (options.scriptPath) {
        script = _wfopen(options.scriptPath, L"rb");
        if (!script) {
            Complain("host: cannot open the script %s\n", Utf8(options.scriptPath).c_str());
            return 1;
        }
    }
    PlayerLog player;
    if (options.playerLogPath) {
        std::string problem = player.Open(options.playerLogPath);
        if (!problem.empty()) {
            Complain("host: --player-log: %s\n", problem.c_str());
            return 1;
        }
    }
    SetUnhandledExceptionFilter(ReportCrash);
    SetConsoleCtrlHandler(ReportInterruption, TRUE);
    Calls calls(options.callTimeoutMs);
    if (!calls.Start()) {
        Complain("host: cannot start the plug-in's thread (Windows error %lu)\n", GetLastError());
        return 1;
    }
    Plugin plugin;
    HMODULE module = nullptr;
    if (!LoadPlugin(&calls, options.pluginPath, &module, &plugin)) {
        SayLastLines("", "");
        EndProcessNow(1);
    }
    DescribePlugin(&calls, plugin);

    Host host(plugin, options, &player, &calls);
    if (!host.Run(script)) {
        Say("host: cannot read the script: the read failed\n");
        ++tally.badLines;
    }
    int status = host.Finish();
    calls.Make(0, "DllMain (unloading the plug-in)", [module] { FreeLibrary(module); });
    SayLastLines("", Summary());
    EndProcessNow(static_cast<unsigned>(status));
}
