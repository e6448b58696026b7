// The host's words beside a focus answer: what it sees on the desktop, and a
// guess only where the windows do not account for the answer, worded as the
// host's own.
#include "focus_report.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    FrontWindow front;
    bool focused;
    const char* text;
};

const Case kCases[] = {
    { FocusWindowInFront, true, "the host sees the player's focus window in front" },
    { FocusWindowInFront, false, "the host sees the player's focus window in front" },
    { OwnedWindowInFront, true, "the host sees a window owned by the player's focus window in front" },
    { OwnedWindowInFront, false, "the host sees a window owned by the player's focus window in front" },
    { KeyWindowInFront, true, "the host sees the player's key window in front, which is not its focus window; "
                              "by the host's reading, only the focus latch explains that answer" },
    { KeyWindowInFront, false, "the host sees the player's key window in front, which is not its focus window" },
    { OtherWindowInFront, true,
        "the host sees another window in front; by the host's reading, only the focus latch explains that answer" },
    { OtherWindowInFront, false, "the host sees another window in front" },
    { NoWindowInFront, true,
        "the host sees no window in front; by the host's reading, only the focus latch explains that answer" },
    { NoWindowInFront, false, "the host sees no window in front" },
    { NoFocusWindow, true, "the host sees no window of class \"STUDIO\", so to the host the player is not running; "
                           "by the host's reading, only the focus latch explains that answer" },
    { NoFocusWindow, false, "the host sees no window of class \"STUDIO\", so to the host the player is not running" },
};

TEST(FocusReport, WhatTheHostSeesAndItsOwnReading)
{
    for (const Case& c : kCases)
        EXPECT_EQ(c.text, FocusExplanation(c.front, c.focused)) << "front " << c.front << ", focused " << c.focused;
}

}
