/*
 * Puts the host's view of the front window into words: Seen supplies the phrase for each case, and
 * FocusExplanation sets it in a sentence and weighs it against the plug-in's answer.
 */
#include "focus_report.h"
#include "../player/player_protocol.h"

namespace {

std::string Seen(FrontWindow front)
{
    switch (front) {
    case NoFocusWindow:
        return "no window of class \"" + std::string(kFocusWindowClass) + "\", so to the host the player is not running";
    case FocusWindowInFront:
        return "the player's focus window in front";
    case OwnedWindowInFront:
        return "a window owned by the player's focus window in front";
    case KeyWindowInFront:
        return "the player's key window in front, which is not its focus window";
    case OtherWindowInFront:
        return "another window in front";
    case NoWindowInFront:
        break;
    }
    return "no window in front";
}

}

std::string FocusExplanation(FrontWindow front, bool focused)
{
    std::string text = "the host sees " + Seen(front);
    // An owned window counts as the player's, but the key window does not: an answer of 1 with
    // KeyWindowInFront gets the latch remark.
    bool playerInFront = front == FocusWindowInFront || front == OwnedWindowInFront;
    // An answer of 1 that the windows do not account for: the host's guess,
    // worded as one.
    if (focused && !playerInFront)
        text += "; by the host's reading, only the focus latch explains that answer";
    return text;
}
