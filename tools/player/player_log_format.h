// The stand-in player's log, one line per thing that happened, written by the
// player and read by the host simulator and the tests with these functions
// alone:
//
//   ready                                      both windows exist
//   key down NAME wParam=0xWW lParam=0xLLLLLLLL HOW to the WINDOW window
//                                              a WM_KEYDOWN (key up: WM_KEYUP)
//   syskey down NAME wParam=... lParam=... ... a WM_SYSKEYDOWN (syskey up: WM_SYSKEYUP)
//   message NAME wParam=... lParam=... ...     another keyboard message: WM_CHAR...
//   front key window / front focus window      that window came to the front
//   mark RUN.N                                 the driver's mark N of run RUN
//   closed                                     the player has shut down
//
// Every keyboard message says how it came (HOW: "posted" to the window's
// queue, or "sent" past it by SendMessage from another thread) and which of
// the two windows took it (WINDOW: "key" or "focus"): a plug-in must post to
// the key window, and a key that came otherwise is told apart.
//
// Plain C++ without the window system, so the readers are tested natively.
#ifndef TOOLS_PLAYER_PLAYER_LOG_FORMAT_H
#define TOOLS_PLAYER_PLAYER_LOG_FORMAT_H

#include <string>

enum PlayerLogKind {
    ReadyLine,
    KeyDownLine,
    KeyUpLine,
    SysKeyDownLine,
    SysKeyUpLine,
    MessageLine,
    FrontKeyWindowLine,
    FrontFocusWindowLine,
    MarkLine,
    ClosedLine,
    OtherLine, // none of the above, such as a line cut short or garbled
};

// How a keyboard message reached the player.
struct Arrival {
    bool sent;        // by SendMessage (InSendMessage), not from the queue
    bool atKeyWindow; // at the key window, not the focus window
};

// What the plug-in does: posted to the key window.
const Arrival kPostedToKeyWindow = { false, true };

struct PlayerLogLine {
    PlayerLogKind kind;
    std::string keyName;       // key and syskey lines: "X", "Down", "0x1B"...; message lines: "WM_CHAR"...
    unsigned long wParam;      // key lines
    unsigned long lParam;      // key lines
    unsigned long run;         // mark lines
    unsigned long mark;        // mark lines
    Arrival arrival;           // key and message lines
};

// The player's name for a virtual-key code: "Left", "X", "7", or "0x1B"
// for one it has no name for. Never empty, never with a space.
std::string KeyName(unsigned long virtualKey);

std::string ReadyLogLine();
// kind is one of the four key kinds; name is the key's name: no spaces, not
// empty.
std::string KeyLogLine(PlayerLogKind kind, const std::string& name, unsigned long wParam, unsigned long lParam,
    Arrival arrival);

// A keyboard message other than the four key messages; name is its name:
// no spaces, not empty.
std::string MessageLogLine(const std::string& name, unsigned long wParam, unsigned long lParam, Arrival arrival);

// The kind of line a keyboard message is logged as: one of the four key
// kinds for WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN and WM_SYSKEYUP, MessageLine
// for any other.
PlayerLogKind KindOfKeyboardMessage(unsigned message);

// Whether a kind is one of KeyDownLine, KeyUpLine, SysKeyDownLine, SysKeyUpLine.
bool IsKeyKind(PlayerLogKind kind);
std::string FrontLogLine(bool keyWindow);
std::string MarkLogLine(unsigned long run, unsigned long mark);
std::string ClosedLogLine();

// What a line means; anything not written exactly as above is an OtherLine.
PlayerLogLine ReadPlayerLogLine(const std::string& text);

#endif
