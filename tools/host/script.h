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
// states and indexes are WORDs: 0 to 65535. A line is bytes: a tab is a
// space, a CR before the line's end is dropped, and any other control byte
// makes the line a bad one.
#ifndef TOOLS_HOST_SCRIPT_H
#define TOOLS_HOST_SCRIPT_H

#include <cstddef>
#include <string>
#include <vector>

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

// Reads one line, without its line end; on a mistake returns false with
// error saying what is wrong.
bool ParseScriptLine(const std::string& text, ScriptLine* line, std::string* error);

// A UTF-8 byte-order mark, accepted at the start of a script.
const char kByteOrderMark[] = "\xEF\xBB\xBF";

// The line as it may be echoed: control and non-ASCII bytes escaped as \xNN,
// and cut with "..." past maxLength characters.
std::string Printable(const std::string& text, std::size_t maxLength = 80);

// What a line of the stand-in player's log means as an expectation item
// ("+X", "-Down", "front:key"), or "" for lines that are not received input.
std::string ReceivedItem(const std::string& playerLine);

// The items of a run of player lines, in order, leaving out the others.
std::vector<std::string> ReceivedItems(const std::vector<std::string>& playerLines);

// "" when got is expected item for item; otherwise the first difference.
std::string FirstDifference(const std::vector<std::string>& expected, const std::vector<std::string>& got);

// Consecutive equal lines as one line and its count.
struct RepeatedLine {
    std::string line;
    std::size_t count;
};
std::vector<RepeatedLine> CollapseRepeats(const std::vector<std::string>& lines);

#endif
