#include "script_run.h"

#include "focus_report.h"
#include "output.h"
#include "player_log_format.h"
#include "run_verdict.h"
#include "script.h"
#include "seen_desktop.h"
#include "worker_link.h"
#include "../player/player_protocol.h"

#include <cstdio>
#include <set>

namespace {

const DWORD kMarkTimeoutMs = 3000;
// How long the player is given, after the last event, for a late key to
// come, before the run's closing mark.
const DWORD kSettleMs = 500;
const DWORD kComesToFrontMs = 1000;
const DWORD kPlayerStartsMs = 5000;

// What one event did: the line to print, and the answer it had.
struct Outcome {
    std::string description;
    unsigned long answer;
    bool delivers; // a key or function event: the player is asked what it got
};

// The answer as returned: any value but 0 or 1 shown as it came.
std::string Answered(DWORD answer)
{
    if (answer <= 0xFFFF)
        return std::to_string(answer);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(answer));
    return hex;
}

std::string Taken(DWORD answer)
{
    return (answer ? "taken (" : "not taken (") + Answered(answer) + ")";
}

class Host {
public:
    explicit Host(const RunSetting& setting)
        : plugin(setting.plugin), answerAbout(setting.answerAbout), playerLogPath(setting.playerLogPath),
          player(setting.player), calls(setting.calls), tally(setting.calls->Counts()), headless(DisplayIsHeadless())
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
        Verdict verdict = JudgeTally(tally);
        // A run that checked nothing says so: its summary alone would not.
        if (tally.events == 0 || tally.calls == 0)
            Say("host: %s\n", verdict.reason.c_str());
        SendTally();
        return verdict.status;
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
            SentKeys(number, report);
        }
        return true;
    }

    // A key sent to the player, not posted, waits for it: a hung player
    // hangs the host, and a key overtakes those queued before it.
    void SentKeys(int number, const PlayerReport& shown)
    {
        std::string sent;
        for (const std::string& line : shown.lines) {
            PlayerLogLine read = ReadPlayerLogLine(line);
            if ((IsKeyKind(read.kind) || read.kind == MessageLine) && read.arrival.sent)
                sent += (sent.empty() ? "" : ", ") + Printable(ReceivedItem(line), 60);
        }
        if (sent.empty())
            return;
        ++tally.pluginFaults;
        Say("line %d: the player received %s: a plug-in posts its keys (PostMessageA), never sends them, so that a "
            "player that does not answer cannot hold the host\n",
            number, Printable(sent, 200).c_str());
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
            answer.why.c_str(), Utf8(playerLogPath.c_str()).c_str());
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

    // A BOOL answer is 0 or 1: the host reads any non-zero as yes, so a
    // "false" with stray upper bits (a C++ bool returned as BOOL) is taken.
    DWORD CheckBool(int number, const char* name, DWORD answer)
    {
        if (answer > 1 && notBool.insert(name).second) {
            ++tally.pluginFaults;
            Say("line %d: %s returned %s, which is no BOOL of 0 or 1: the host reads any non-zero as yes\n", number,
                name, Answered(answer).c_str());
        }
        return answer;
    }

    DWORD HandleKey(int number, BOOL isFunction, WORD code, WORD state)
    {
        KeepHostInFront();
        return CheckBool(number, "HandleKey",
            calls->Export(number, "HandleKey", Address(plugin.HandleKey), { static_cast<DWORD>(isFunction), code, state }));
    }

    // Keys are pressed with the host's own window in front, unless the
    // script put the player there: a key posted to the window in front, not
    // to the player's key window, then reaches the host's and is told.
    void KeepHostInFront()
    {
        HWND hostWindow = calls->Window();
        // Refused once, it is not asked again: each try waits.
        if (playerInFrontByScript || frontRefused || GetForegroundWindow() == hostWindow)
            return;
        SetForegroundWindow(hostWindow);
        if (!WaitUpTo(kComesToFrontMs, [&] { return GetForegroundWindow() == hostWindow; })) {
            frontRefused = true;
            Say("host: the host could not bring its own window to the front: a key posted to the window in front, "
                "not to the player's key window, may reach the player and pass\n");
        }
    }

    Outcome PressKey(int number, WORD code, WORD state)
    {
        DWORD answer = HandleKey(number, FALSE, code, state);
        return Outcome { "key " + std::to_string(code) + " state " + std::to_string(state) + ": " + Taken(answer),
            static_cast<unsigned long>(answer), true };
    }

    Outcome CallFunction(int number, WORD index, WORD state)
    {
        DWORD answer = HandleKey(number, TRUE, index, state);
        // A window of another process comes to the front a moment later;
        // the player is asked what it got only once it had the chance. The
        // script asked for the player in front: it may stay there.
        if (answer) {
            WaitUpTo(kComesToFrontMs, PlayerInFront);
            playerInFrontByScript = true;
        }
        return Outcome { "function " + std::to_string(index) + " state " + std::to_string(state) + ": " + Taken(answer),
            static_cast<unsigned long>(answer), true };
    }

    Outcome AskFocus(int number)
    {
        DWORD answer = CheckBool(number, "AreYouInFocus",
            calls->Export(number, "AreYouInFocus", Address(plugin.AreYouInFocus), {}));
        return Outcome { std::string("focus: ") + (answer ? "in focus (" : "not in focus (") + Answered(answer) + "): "
                + FocusExplanation(SeenInFront(), answer != 0),
            static_cast<unsigned long>(answer), false };
    }

    Outcome ShowAbout(int number)
    {
        bool answering = answerAbout || headless;
        calls->NextShowsAboutBox(!answering);
        int answer = static_cast<int>(calls->Export(number, "Configure", Address(plugin.Configure),
            { static_cast<DWORD>(reinterpret_cast<UINT_PTR>(calls->Window())) }));
        std::string what = calls->AboutBoxNote();
        std::string description = "about: the box returned " + std::to_string(answer);
        if (!calls->AboutBoxAppeared()) {
            ++tally.pluginFaults;
            description += ", but no box appeared: Configure must show its box";
        } else if (!answerAbout && headless) {
            description += "; no box can be seen on this headless display: " + what;
        } else {
            description += "; " + what;
        }
        return Outcome { description, static_cast<unsigned long>(answer), false };
    }

    Outcome FrontHost()
    {
        HWND hostWindow = calls->Window();
        playerInFrontByScript = false;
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
        playerInFrontByScript = playerInFrontByScript || front;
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
    bool answerAbout;
    std::wstring playerLogPath;
    PlayerLog* player;
    Calls* calls;
    Tally& tally;
    bool headless;
    bool haveEvent = false;
    bool toldOfAnotherHost = false;
    bool unanswered = false;
    bool playerInFrontByScript = false;
    bool frontRefused = false;
    std::set<std::string> notBool;
    Outcome last { "", 0, false };
    PlayerReport report { PlayerReport::NotFollowed, "", {} };
};

}

int RunScript(const RunSetting& setting, const std::vector<std::string>& script, bool scriptRead)
{
    Host host(setting);
    host.Run(script);
    if (!scriptRead) {
        Say("host: cannot read the script: the read failed\n");
        ++setting.calls->Counts().badLines;
    }
    return host.Finish();
}
