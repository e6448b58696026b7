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
//   # ...                    a comment, here or after anything else
//
// Numbers are decimal or 0x hexadecimal. Codes, states and indexes are
// WORDs: 0 to 65535.
#ifndef TOOLS_HOST_SCRIPT_H
#define TOOLS_HOST_SCRIPT_H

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
    ExpectAnswer,
    ExpectReceived,
};

struct ScriptLine {
    ScriptAction action;
    unsigned long number;              // code, index, milliseconds or expected answer
    unsigned long state;               // key and function events
    std::vector<std::string> received; // ExpectReceived, one item per message
};

// Reads one line; on a mistake returns false with error saying what is wrong.
bool ParseScriptLine(const std::string& text, ScriptLine* line, std::string* error);

// What a line of the stand-in player's log means as an expectation item
// ("+X", "-Down", "front:key"), or "" for lines that are not received input.
std::string ReceivedItem(const std::string& playerLine);

#endif
