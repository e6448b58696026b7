// A host simulator: loads a plug-in DLL by path, as the remote's host software
// does, and drives it from a script (script.h), one event a line.
//
//   host [--player-log FILE] [--answer-about] PLUGIN.dll [SCRIPT]
//
// Without SCRIPT it reads standard input. With --player-log it reads the
// stand-in player's log after each event and shows what the player received;
// --answer-about presses OK in each About box, for runs with nobody at the
// screen. Exits 0 when every line was understood and every expectation met.
#include "script.h"
#include "../player/player_protocol.h"

#include <windows.h>

#include <cstdio>
#include <deque>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kHostClass[] = "HostSimulatorWindow";
const DWORD kMarkTimeoutMs = 3000;

typedef DWORD(WINAPIV* WhatKeysDoYouWantFunction)(void);
typedef LPCSTR(WINAPIV* EnumerateProgrammableFunctionFunction)(WORD index);
typedef int(WINAPIV* ConfigureFunction)(HWND owner);
typedef BOOL(WINAPIV* AreYouInFocusFunction)(void);
typedef BOOL(WINAPIV* HandleKeyFunction)(BOOL isFunction, WORD code, WORD state);

struct Plugin {
    WhatKeysDoYouWantFunction WhatKeysDoYouWant;
    EnumerateProgrammableFunctionFunction EnumerateProgrammableFunction;
    ConfigureFunction Configure;
    AreYouInFocusFunction AreYouInFocus;
    HandleKeyFunction HandleKey;
};

struct Options {
    const char* pluginPath = nullptr;
    const char* scriptPath = nullptr;
    const char* playerLogPath = nullptr;
    bool answerAbout = false;
};

struct Tally {
    int events = 0;
    int expectations = 0;
    int unmet = 0;
    int badLines = 0;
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
    Resolve(module, "WhatKeysDoYouWant", &plugin->WhatKeysDoYouWant, &missing);
    Resolve(module, "EnumerateProgrammableFunction", &plugin->EnumerateProgrammableFunction, &missing);
    Resolve(module, "Configure", &plugin->Configure, &missing);
    Resolve(module, "AreYouInFocus", &plugin->AreYouInFocus, &missing);
    Resolve(module, "HandleKey", &plugin->HandleKey, &missing);
    if (!missing.empty()) {
        std::fprintf(stderr, "host: %s is not a plug-in: it does not export %s\n", path, missing.c_str());
        return false;
    }
    return true;
}

void DescribePlugin(const Plugin& plugin)
{
    std::printf("wanted-keys mask: 0x%04lX\n", static_cast<unsigned long>(plugin.WhatKeysDoYouWant()));
    // The host stops at the first null name; so does this, but not forever.
    WORD index = 0;
    for (; index < 256; ++index) {
        LPCSTR name = plugin.EnumerateProgrammableFunction(index);
        if (!name)
            break;
        std::printf("programmable function %u: \"%s\"\n", index, name);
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

// Why the player does or does not count as focused, as far as the windows
// tell; the latch accounts for the rest.
std::string FocusReason(BOOL focused)
{
    HWND focus = FindWindowA(kFocusWindowClass, nullptr);
    HWND front = GetForegroundWindow();
    if (!focus)
        return "no window of class \"STUDIO\": the player is not running";
    if (front == focus)
        return "the player's focus window is in front";
    if (front && GetWindow(front, GW_OWNER) == focus)
        return "a window owned by the player's focus window is in front";
    std::string where = front ? "another window is in front" : "no window is in front";
    return where + (focused ? ", so the focus latch is set" : " and the focus latch is clear");
}

// A window of another process comes to the front a moment after it is asked.
bool WaitUntilInFront(HWND window)
{
    for (int tries = 0; tries < 200; ++tries) {
        if (GetForegroundWindow() == window)
            return true;
        Sleep(5);
    }
    return false;
}

// Presses OK in the next About box, from a thread of its own, since the box
// holds the thread that called Configure.
void PressOkInAboutBox()
{
    for (int tries = 0; tries < 2000; ++tries) {
        HWND box = FindWindowA("#32770", "About");
        if (box) {
            SendMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
            return;
        }
        Sleep(5);
    }
}

// Follows the stand-in player's log: after each event, a mark is posted to
// the player and everything it logs before taking that mark is that event's.
class PlayerLog {
public:
    explicit PlayerLog(const char* logPath) : path(logPath), markMessage(RegisterWindowMessageA(kPlayerMarkMessage)) { }

    bool Active() const { return path != nullptr; }

    // The player's lines since the last mark; false if it did not take the mark.
    bool LinesUpToNextMark(std::vector<std::string>* lines)
    {
        HWND key = FindWindowA(kKeyWindowClass, nullptr);
        if (!key)
            return false;
        unsigned mark = ++lastMark;
        PostMessageA(key, markMessage, mark, GetCurrentProcessId());
        std::string markLine = "mark " + std::to_string(GetCurrentProcessId()) + "." + std::to_string(mark);
        DWORD start = GetTickCount();
        while (GetTickCount() - start < kMarkTimeoutMs) {
            ReadNewLines();
            while (!pending.empty()) {
                std::string line = pending.front();
                pending.pop_front();
                if (line == markLine)
                    return true;
                if (line.compare(0, 5, "mark ") != 0)
                    lines->push_back(line);
            }
            Sleep(2);
        }
        return false;
    }

private:
    // Queues the whole lines the player has written since the last read; a
    // line it is still writing waits for the next.
    void ReadNewLines()
    {
        std::ifstream log(path, std::ios::binary);
        log.seekg(static_cast<std::streamoff>(offset));
        std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        std::string::size_type end = text.rfind('\n');
        if (end == std::string::npos)
            return;
        offset += end + 1;
        std::istringstream whole(text.substr(0, end + 1));
        std::string line;
        while (std::getline(whole, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            pending.push_back(line);
        }
    }

    const char* path;
    UINT markMessage;
    unsigned lastMark = 0;
    std::string::size_type offset = 0;
    std::deque<std::string> pending;
};

class Host {
public:
    Host(const Plugin& loaded, const Options& chosen) : plugin(loaded), options(chosen), player(chosen.playerLogPath)
    {
        hostWindow = MakeHostWindow();
        if (player.Active()) {
            std::vector<std::string> before;
            player.LinesUpToNextMark(&before); // what the player said before we began
        }
    }

    void Run(std::istream& script)
    {
        std::string text;
        for (int number = 1; std::getline(script, text); ++number) {
            if (!text.empty() && text.back() == '\r')
                text.pop_back();
            ScriptLine line;
            std::string error;
            if (!ParseScriptLine(text, &line, &error)) {
                std::printf("line %d: error: %s\n", number, error.c_str());
                ++tally.badLines;
                continue;
            }
            if (line.action != BlankLine)
                Act(number, line, text.substr(0, text.find('#')));
        }
    }

    int Finish() const
    {
        std::printf("host: %d events; %d of %d expectations met; %d bad lines\n", tally.events,
            tally.expectations - tally.unmet, tally.expectations, tally.badLines);
        return tally.unmet == 0 && tally.badLines == 0 ? 0 : 1;
    }

private:
    void Act(int number, const ScriptLine& line, const std::string& text)
    {
        switch (line.action) {
        case ExpectAnswer:
            CheckAnswer(number, line.number, text);
            return;
        case ExpectReceived:
            CheckReceived(number, line.received, text);
            return;
        case WaitAction:
            std::printf("line %d: wait %lu ms\n", number, line.number);
            Sleep(static_cast<DWORD>(line.number));
            return;
        default:
            break;
        }
        ++tally.events;
        std::printf("line %d: %s\n", number, Perform(line).c_str());
        if (player.Active())
            ShowWhatThePlayerReceived(line.action == KeyAction || line.action == FunctionAction);
    }

    // Repeated lines are shown once, with their count.
    void ShowWhatThePlayerReceived(bool keyEvent)
    {
        std::vector<std::string> lines;
        received.clear();
        receivedKnown = player.LinesUpToNextMark(&lines);
        for (size_t i = 0; i < lines.size();) {
            size_t same = i;
            while (same < lines.size() && lines[same] == lines[i])
                ++same;
            if (same - i > 1)
                std::printf("    player: %s (%zu times)\n", lines[i].c_str(), same - i);
            else
                std::printf("    player: %s\n", lines[i].c_str());
            std::string item = ReceivedItem(lines[i]);
            if (!item.empty())
                received.insert(received.end(), same - i, item);
            i = same;
        }
        if (!receivedKnown)
            std::printf("    player: (did not answer within %lu ms)\n", static_cast<unsigned long>(kMarkTimeoutMs));
        else if (lines.empty() && keyEvent)
            std::printf("    player: (nothing)\n");
    }

    std::string Perform(const ScriptLine& line)
    {
        WORD number = static_cast<WORD>(line.number);
        WORD state = static_cast<WORD>(line.state);
        switch (line.action) {
        case KeyAction:
            answer = plugin.HandleKey(FALSE, number, state);
            return "key " + std::to_string(number) + " state " + std::to_string(state) + ": "
                + (answer ? "taken (1)" : "not taken (0)");
        case FunctionAction:
            answer = plugin.HandleKey(TRUE, number, state);
            return "function " + std::to_string(number) + " state " + std::to_string(state) + ": "
                + (answer ? "taken (1)" : "not taken (0)");
        case FocusAction:
            answer = plugin.AreYouInFocus();
            return std::string("focus: ") + (answer ? "in focus (1): " : "not in focus (0): ") + FocusReason(answer);
        case AboutAction: {
            std::thread presser;
            if (options.answerAbout)
                presser = std::thread(PressOkInAboutBox);
            answer = plugin.Configure(hostWindow);
            if (presser.joinable())
                presser.join();
            return "about: the box returned " + std::to_string(answer);
        }
        case FrontHostAction:
            SetForegroundWindow(hostWindow);
            answer = GetForegroundWindow() == hostWindow;
            return std::string("front host: ") + (answer ? "the host's window is in front" : "could not bring it to the front");
        case FrontPlayerAction: {
            HWND focus = FindWindowA(kFocusWindowClass, nullptr);
            answer = focus && SetForegroundWindow(focus) && WaitUntilInFront(focus);
            return std::string("front player: ")
                + (answer ? "the player's focus window is in front" : "no player window came to the front");
        }
        default:
            return "";
        }
    }

    // Prints "ok: <the expectation>" or, on line number, what differed.
    void Expectation(int number, const std::string& text, const std::string& difference)
    {
        ++tally.expectations;
        std::string expectation = text.substr(text.find_first_not_of(" \t"));
        expectation = expectation.substr(0, expectation.find_last_not_of(" \t") + 1);
        if (difference.empty()) {
            std::printf("    ok: %s\n", expectation.c_str());
            return;
        }
        ++tally.unmet;
        std::printf("line %d: NOT MET: %s: %s\n", number, expectation.c_str(), difference.c_str());
    }

    void CheckAnswer(int number, unsigned long expected, const std::string& text)
    {
        bool met = static_cast<unsigned long>(answer) == expected;
        Expectation(number, text, met ? "" : "the answer was " + std::to_string(answer));
    }

    void CheckReceived(int number, const std::vector<std::string>& expected, const std::string& text)
    {
        if (!player.Active()) {
            Expectation(number, text, "what the player received is known only with --player-log");
            return;
        }
        if (!receivedKnown) {
            Expectation(number, text, "the player did not say what it received");
            return;
        }
        for (size_t i = 0; i < expected.size() || i < received.size(); ++i) {
            std::string want = i < expected.size() ? expected[i] : "nothing more";
            std::string got = i < received.size() ? received[i] : "nothing more";
            if (want != got) {
                Expectation(number, text, "item " + std::to_string(i + 1) + " should be " + want + ", was " + got);
                return;
            }
        }
        Expectation(number, text, "");
    }

    Plugin plugin;
    Options options;
    PlayerLog player;
    HWND hostWindow = nullptr;
    Tally tally;
    int answer = 0;
    std::vector<std::string> received;
    bool receivedKnown = false;
};

int Usage()
{
    std::fprintf(stderr, "usage: host [--player-log FILE] [--answer-about] PLUGIN.dll [SCRIPT]\n");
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

    std::ifstream scriptFile;
    if (options.scriptPath) {
        scriptFile.open(options.scriptPath);
        if (!scriptFile) {
            std::fprintf(stderr, "host: cannot open the script %s\n", options.scriptPath);
            return 1;
        }
    }
    Plugin plugin;
    if (!LoadPlugin(options.pluginPath, &plugin))
        return 1;
    std::setvbuf(stdout, nullptr, _IOLBF, 4096);
    DescribePlugin(plugin);

    Host host(plugin, options);
    host.Run(options.scriptPath ? static_cast<std::istream&>(scriptFile) : std::cin);
    return host.Finish();
}
