// What the host simulator says beside the plug-in's focus answer: the window
// it sees in front and how that window stands to the player's focus window.
// This is the host's own reading of the desktop; the plug-in gives only its
// answer, and the host does not present its guesses as the plug-in's rule.
#ifndef TOOLS_HOST_FOCUS_REPORT_H
#define TOOLS_HOST_FOCUS_REPORT_H

#include <string>

enum FrontWindow {
    NoFocusWindow,      // no window of the focus window's class at all
    FocusWindowInFront, // the player's focus window
    OwnedWindowInFront, // a window the focus window owns (GW_OWNER)
    KeyWindowInFront,   // the player's key window
    OtherWindowInFront, // any other window
    NoWindowInFront,    // GetForegroundWindow gave null
};

// The text after "focus: in focus (1): " or "focus: not in focus (0): ".
std::string FocusExplanation(FrontWindow front, bool focused);

#endif
