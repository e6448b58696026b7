// The host simulator's script language, one event or expectation a line:
//
//   key CODE [STATE]         a remote key event (state 1 when left out)
//   function INDEX [STATE]   a programmable function (state 1 when left out)
//   focus                    ask whether the player is in focus
//   about                    show the plug-in's About box
//   front host|player        bring the host's own window, or the player's
//                            focus window, to the front
//   wait MS                  pause
//   expect answer N          the last event's answer was N
//   expect received ITEM...  what the player received for the last event:
//                            +KEY (down), -KEY (up), front:key, front:focus,
//                            each optionally *COUNT; or "nothing"
//   quit                     end the run here
//   # ...                    a comment, here or after anything else
//
// Numbers are decimal (leading zeros allowed) or 0x hexadecimal. Codes,
// states and indexes are WORDs: 0 to 65535. A script is bytes (ScriptReader):
// a UTF-8 byte-order mark at its start is skipped, a CR before a line's end
// is dropped, a last line without its end is a line all the same, and within
// a line a tab is a space and any other control byte, NUL and Ctrl-Z
// included, makes the line a bad one, never the end of the script.
#ifndef TOOLS_HOST_SCRIPT_H
#define TOOLS_HOST_SCRIPT_H

#include "player_log_lines.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The most a line may hold, in bytes, and the most items an "expect received"
// may expand to, each *COUNT counted: a line past either is a bad line.
const std::size_t kLongestScriptLine = 4096;
const std::size_t kMostReceivedItems = 10000;

// Cuts a script into lines as its bytes come, so that a line typed at a
// console is acted on as soon as it ends.
class ScriptReader {
public:
    // What a byte source returns instead of a byte (0 to 255).
    static constexpr int kEnd = -1;
    static constexpr int kFailed = -2;

    explicit ScriptReader(std::function<int()> nextByte) : next(nextByte) { }

    // The next line, without its line end; false at the end of the script,
    // or when the source failed, which drops the line it cut short. A line
    // longer than kLongestScriptLine keeps only its first
    // kLongestScriptLine + 1 bytes.
    bool NextLine(std::string* text);

    bool Failed() const { return failed; }

private:
    std::function<int()> next;
    int lines = 0;
    bool ended = false;
    bool failed = false;
};

enum ScriptAction {
    BlankLine,
    KeyAction,
    FunctionAction,
    FocusAction,
    AboutAction,
    FrontHostAction,
    FrontPlayerAction,
    WaitAction,
    QuitAction,
    ExpectAnswer,
    ExpectReceived,
};

struct ScriptLine {
    ScriptAction action;
    unsigned long number;              // code, index, milliseconds or expected answer
    unsigned long state;               // key and function events
    std::vector<std::string> received; // ExpectReceived, one item per message
};

// Reads one line, without its line end; on a mistake (a line longer than
// kLongestScriptLine among them) returns false with error saying what is
// wrong.
bool ParseScriptLine(const std::string& text, ScriptLine* line, std::string* error);

// The line as it may be echoed: control and non-ASCII bytes escaped as \xNN,
// and cut with "..." past maxLength characters.
std::string Printable(const std::string& text, std::size_t maxLength = 80);

// What a line of the stand-in player's log means as an expectation item
// ("+X", "-Down", "front:key"), or "" for lines that are not received input.
// A key message other than WM_KEYDOWN or WM_KEYUP with lParam 0 is an item
// that no expectation names: "+X as WM_SYSKEYDOWN with lParam 0x20000000".
std::string ReceivedItem(const std::string& playerLine);

// The items of a run of player lines, in order, leaving out the others.
std::vector<std::string> ReceivedItems(const std::vector<std::string>& playerLines);

// "" when got is expected item for item; otherwise the first difference.
std::string FirstDifference(const std::vector<std::string>& expected, const std::vector<std::string>& got);

// "" when the last event met the expectation line (ExpectAnswer or
// ExpectReceived), given its answer and what the player reported for it;
// otherwise what differed.
std::string CheckExpectation(const ScriptLine& line, unsigned long lastAnswer, const PlayerReport& report);

// Consecutive equal lines as one line and its count.
struct RepeatedLine {
    std::string line;
    std::size_t count;
};
std::vector<RepeatedLine> CollapseRepeats(const std::vector<std::string>& lines);

#endif
