// A host simulator: loads a plug-in DLL by path, as the remote's host software
// does, and drives it from a script (script.h), one event a line. Its command
// line is kHostUsage (host_usage.h), printed by Usage().
//
// Without SCRIPT it reads standard input, until a "quit" line or its end.
// With --player-log it follows the stand-in player's log and shows what the
// player received for each event; --answer-about presses OK in each About
// box, for runs with nobody at the screen. Exits 0 only when every line was
// read and understood and every expectation met.
#include "focus_report.h"
#include "host_usage.h"
#include "player_log.h"
#include "script.h"
#include "../player/player_protocol.h"

#include <windows.h>

#include "../../plugin/remote_bridge.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kHostClass[] = "HostSimulatorWindow";
const DWORD kMarkTimeoutMs = 3000;
const DWORD kComesToFrontMs = 1000;
const DWORD kAboutBoxAppearsMs = 10000;
const unsigned kMostProgrammableFunctions = 256;

// The five exports, as found by name in the loaded module, with the types
// the plug-in's own header gives them.
struct Plugin {
#define HOST_PLUGIN_MEMBER(name) name##Function name;
    REMOTEBRIDGE_FOR_EACH_EXPORT(HOST_PLUGIN_MEMBER)
#undef HOST_PLUGIN_MEMBER
};

struct Options {
    const char* pluginPath = nullptr;
    const char* scriptPath = nullptr;
    const char* playerLogPath = nullptr;
    bool answerAbout = false;
};

// Counted as the run goes, so that a run cut short can still say them.
struct Tally {
    std::atomic<int> events { 0 };
    std::atomic<int> expectations { 0 };
    std::atomic<int> unmet { 0 };
    std::atomic<int> badLines { 0 };
};

Tally tally;

// The plug-in call in progress, for the report of a crash inside it.
std::atomic<int> currentLine { 0 };
std::atomic<const char*> currentCall { nullptr };

void PrintSummary(FILE* to)
{
    std::fprintf(to, "host: %d events; %d of %d expectations met; %d bad lines\n", tally.events.load(),
        tally.expectations - tally.unmet, tally.expectations.load(), tally.badLines.load());
    std::fflush(to);
}

LONG WINAPI ReportCrash(EXCEPTION_POINTERS* exception)
{
    unsigned long code = exception->ExceptionRecord->ExceptionCode;
    std::fflush(stdout);
    const char* call = currentCall;
    if (call && currentLine)
        std::printf("line %d: the plug-in crashed in %s (exception 0x%08lX)\n", currentLine.load(), call, code);
    else if (call)
        std::printf("host: the plug-in crashed in %s (exception 0x%08lX)\n", call, code);
    else
        std::printf("host: crashed (exception 0x%08lX)\n", code);
    PrintSummary(stdout);
    ExitProcess(1);
}

BOOL WINAPI ReportInterruption(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    std::printf("host: interrupted; the run is cut short\n");
    PrintSummary(stdout);
    ExitProcess(1);
}

// Marks a call into the plug-in for the crash report while it runs.
class PluginCall {
public:
    PluginCall(int line, const char* name)
    {
        currentLine = line;
        currentCall = name;
    }
    ~PluginCall() { currentCall = nullptr; }
};

template <class Function>
void Resolve(HMODULE module, const char* name, Function* function, std::string* missing)
{
    FARPROC address = GetProcAddress(module, name);
    *function = reinterpret_cast<Function>(reinterpret_cast<void*>(address));
    if (!address)
        *missing += std::string(missing->empty() ? "" : ", ") + name;
}

bool LoadPlugin(const char* path, Plugin* plugin)
{
    HMODULE module = LoadLibraryA(path);
    if (!module) {
        std::fprintf(stderr, "host: cannot load the plug-in %s (Windows error %lu)\n", path, GetLastError());
        return false;
    }
    std::string missing;
#define HOST_RESOLVE(name) Resolve(module, #name, &plugin->name, &missing);
    REMOTEBRIDGE_FOR_EACH_EXPORT(HOST_RESOLVE)
#undef HOST_RESOLVE
    if (!missing.empty()) {
        std::fprintf(stderr, "host: %s is not a plug-in: it does not export %s\n", path, missing.c_str());
        return false;
    }
    return true;
}

void DescribePlugin(const Plugin& plugin)
{
    DWORD mask;
    {
        PluginCall call(0, "WhatKeysDoYouWant");
        mask = plugin.WhatKeysDoYouWant();
    }
    std::printf("wanted-keys mask: 0x%04lX\n", static_cast<unsigned long>(mask));
    // The host stops at the first null name; so does this, but not forever.
    PluginCall call(0, "EnumerateProgrammableFunction");
    WORD index = 0;
    for (; index < kMostProgrammableFunctions; ++index) {
        LPCSTR name = plugin.EnumerateProgrammableFunction(index);
        if (!name)
            break;
        std::printf("programmable function %u: \"%s\"\n", index, Printable(name).c_str());
    }
    if (index == 0)
        std::printf("programmable functions: none\n");
}

// The host's own window: the owner of the About box, and what "front host"
// brings to the front.
HWND MakeHostWindow()
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kHostClass;
    RegisterClassA(&windowClass);
    return CreateWindowExA(0, kHostClass, "Host simulator", WS_OVERLAPPEDWINDOW, 0, 0, 300, 100, nullptr, nullptr,
        windowClass.hInstance, nullptr);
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

// Presses OK in the next About box, from a thread of its own, since the box
// holds the thread that called Configure.
void PressOkInAboutBox()
{
    HWND box = nullptr;
    if (WaitUpTo(kAboutBoxAppearsMs, [&] { return (box = FindWindowA("#32770", "About")) != nullptr; }))
        SendMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
}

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
    Host(const Plugin& loaded, const Options& chosen, PlayerLog* log)
        : plugin(loaded), options(chosen), player(log), headless(DisplayIsHeadless())
    {
        hostWindow = MakeHostWindow();
        // Whatever the player logs before this first mark is nobody's.
        if (player->Active() && FindWindowA(kKeyWindowClass, nullptr))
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
            bool goOn = Line(number, text);
            // Each line's report as soon as it is known, also on a console.
            std::fflush(stdout);
            if (!goOn)
                break;
        }
        return !reader.Failed();
    }

    int Finish() const
    {
        if (tally.events == 0)
            std::printf("host: the script holds no events\n");
        PrintSummary(stdout);
        return tally.unmet == 0 && tally.badLines == 0 ? 0 : 1;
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
            std::printf("line %d: wait %lu ms\n", number, line.number);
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
        std::printf("line %d: %s\n", number, last.description.c_str());
        report = PlayerReport { PlayerReport::NotFollowed, "", {} };
        if (player->Active()) {
            report = player->UpToNextMark(kMarkTimeoutMs);
            ShowReport(report, last.delivers);
        }
        return true;
    }

    void BadLine(int number, const std::string& error)
    {
        std::printf("line %d: error: %s\n", number, error.c_str());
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

    Outcome PressKey(int number, WORD code, WORD state)
    {
        PluginCall call(number, "HandleKey");
        BOOL answer = plugin.HandleKey(FALSE, code, state);
        return Outcome { "key " + std::to_string(code) + " state " + std::to_string(state) + ": " + Taken(answer),
            static_cast<unsigned long>(answer), true };
    }

    Outcome CallFunction(int number, WORD index, WORD state)
    {
        BOOL answer;
        {
            PluginCall call(number, "HandleKey");
            answer = plugin.HandleKey(TRUE, index, state);
        }
        // A window of another process comes to the front a moment later;
        // the player is asked what it got only once it had the chance.
        if (answer)
            WaitUpTo(kComesToFrontMs, PlayerInFront);
        return Outcome { "function " + std::to_string(index) + " state " + std::to_string(state) + ": " + Taken(answer),
            static_cast<unsigned long>(answer), true };
    }

    Outcome AskFocus(int number)
    {
        PluginCall call(number, "AreYouInFocus");
        BOOL answer = plugin.AreYouInFocus();
        return Outcome { std::string("focus: ") + (answer ? "in focus (1): " : "not in focus (0): ")
                + FocusExplanation(SeenInFront(), answer != FALSE),
            static_cast<unsigned long>(answer), false };
    }

    Outcome ShowAbout(int number)
    {
        std::string note;
        std::thread presser;
        if (options.answerAbout || headless) {
            if (!options.answerAbout)
                note = " (the box cannot be seen on this headless display, so the host pressed OK)";
            presser = std::thread(PressOkInAboutBox);
        }
        int answer;
        {
            PluginCall call(number, "Configure");
            answer = plugin.Configure(hostWindow);
        }
        if (presser.joinable())
            presser.join();
        return Outcome { "about: the box returned " + std::to_string(answer) + note, static_cast<unsigned long>(answer),
            false };
    }

    Outcome FrontHost()
    {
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
                std::printf("    player: %s (%zu times)\n", Printable(repeated.line).c_str(), repeated.count);
            else
                std::printf("    player: %s\n", Printable(repeated.line).c_str());
        }
        if (shown.status == PlayerReport::NoAnswer)
            std::printf("    player: (%s)\n", shown.why.c_str());
        else if (shown.lines.empty() && delivers)
            std::printf("    player: (nothing)\n");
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
            std::printf("    ok: %s\n", expectation.c_str());
            return;
        }
        ++tally.unmet;
        std::printf("line %d: NOT MET: %s: %s\n", number, expectation.c_str(), difference.c_str());
    }

    Plugin plugin;
    Options options;
    PlayerLog* player;
    bool headless;
    HWND hostWindow = nullptr;
    bool haveEvent = false;
    Outcome last { "", 0, false };
    PlayerReport report { PlayerReport::NotFollowed, "", {} };
};

int Usage()
{
    std::fprintf(stderr, "usage: %s\n", kHostUsage);
    return 2;
}

}

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--player-log") == 0 && i + 1 < argc)
            options.playerLogPath = argv[++i];
        else if (std::strcmp(argv[i], "--answer-about") == 0)
            options.answerAbout = true;
        else if (argv[i][0] == '-' && argv[i][1] != '\0')
            return Usage();
        else if (!options.pluginPath)
            options.pluginPath = argv[i];
        else if (!options.scriptPath)
            options.scriptPath = argv[i];
        else
            return Usage();
    }
    if (!options.pluginPath)
        return Usage();

    // A script is bytes: no end-of-file character, no line-end translation.
    FILE* script = stdin;
    _setmode(_fileno(stdin), _O_BINARY);
    if (options.scriptPath) {
        script = std::fopen(options.scriptPath, "rb");
        if (!script) {
            std::fprintf(stderr, "host: cannot open the script %s\n", options.scriptPath);
            return 1;
        }
    }
    PlayerLog player;
    if (options.playerLogPath) {
        std::string problem = player.Open(options.playerLogPath);
        if (!problem.empty()) {
            std::fprintf(stderr, "host: --player-log: %s\n", problem.c_str());
            return 1;
        }
    }
    Plugin plugin;
    if (!LoadPlugin(options.pluginPath, &plugin))
        return 1;
    SetUnhandledExceptionFilter(ReportCrash);
    SetConsoleCtrlHandler(ReportInterruption, TRUE);
    DescribePlugin(plugin);
    std::fflush(stdout);

    Host host(plugin, options, &player);
    if (!host.Run(script)) {
        std::printf("host: cannot read the script: the read failed\n");
        ++tally.badLines;
    }
    return host.Finish();
}
