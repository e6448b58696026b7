// What the host sees of the desktop, by its own reading (never the
// plug-in's): the window in front, whether the player's is, and whether a
// box can be seen at all.
#ifndef TOOLS_HOST_SEEN_DESKTOP_H
#define TOOLS_HOST_SEEN_DESKTOP_H

#include "focus_report.h"

#include <windows.h>

// Under Wine's null graphics driver no window is ever seen, so a box that
// waits for a person waits for ever.
bool DisplayIsHeadless();

// Which window is in front, as the host sees it (focus_report.h).
FrontWindow SeenInFront();

// Whether one of the player's two windows is in front.
bool PlayerInFront();

// Whether condition came true within timeoutMs, asked every 5 ms.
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

#endif
