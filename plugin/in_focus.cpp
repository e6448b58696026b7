// AreYouInFocus: the player counts as focused while its focus window, or a
// window that it owns, is in front, or while the focus latch is set.
#include "remote_bridge.h"
#include "focus_latch.h"
#include "player_windows.h"

BOOL WINAPIV AreYouInFocus(void)
{
    // Both lookups always run, in this order, before any test.
    HWND focusWindow = FindFocusWindow();
    HWND front = GetForegroundWindow();
    if (!focusWindow)
        return FALSE;
    if (front == focusWindow)
        return TRUE;
    // Asked even when nothing is in front; the owner of no window is null.
    if (GetWindow(front, GW_OWNER) == focusWindow)
        return TRUE;
    return FocusLatch(FALSE) != 0 ? TRUE : FALSE;
}
